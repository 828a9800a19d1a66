// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/contact.h"

#include <QUrlQuery>

namespace orvalen {

QString webSiteLabel()
{
    return QUrl(QString::fromLatin1(kWebSite)).host();
}

static QUrl mailWithSubject(const QString &subject)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // The address becomes the mailto URL's path and the subject its query, the form a mailto link
    // takes.
    url.setPath(QString::fromLatin1(kSupportMail));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), subject);
    url.setQuery(query);
    return url;
}

QUrl feedbackMail()
{
    return mailWithSubject(QStringLiteral("'Orvalen问题反馈'"));
}

QUrl aboutMail()
{
    return mailWithSubject(QStringLiteral("关于Orvalen"));
}

QString makerPage()
{
    // kWebSite already ends in a slash, so the page name is appended directly.
    return QString::fromLatin1(kWebSite) + QStringLiteral("gb.html");
}

bool isWebAddress(const QString &target)
{
    const QString t = target.trimmed();
    return t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace orvalen
