// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/qtdialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

namespace orvalen {

namespace {

// Room in a title bar beside the caption: the window icon and three buttons.
constexpr int kTitleBarRoom = 150;

// The width a window needs for the window system to show `caption` whole in
// its title bar (an empty caption shows the program's name).
int captionWidth(const QString &caption)
{
    // The window system draws the caption in its own, often larger and bold,
    // face: measure generously in the program's face.
    QFont face = QApplication::font();
    face.setBold(true);
    face.setPointSizeF(face.pointSizeF() * 1.25);
    const QString shown = caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
    return QFontMetrics(face).horizontalAdvance(shown) + kTitleBarRoom;
}

// QMessageBox sizes itself to its text and fixes that size, leaving the
// caption to be cut short ("Orval… 人语音"): it is widened to its caption
// each time it sizes itself.
class CaptionedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    // The box fixes its size when shown and at every change of layout.
    bool event(QEvent *e) override
    {
        const bool done = QMessageBox::event(e);
        if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show)
            widenToCaption();
        return done;
    }

private:
    void widenToCaption()
    {
        const int available = screen() ? screen()->availableGeometry().width() : 1 << 16;
        const int want = std::min(captionWidth(windowTitle()), available);
        if (width() < want)
            setFixedSize(want, height());
    }
};

} // namespace

MsgAnswer QtDialogs::message(const QString &text, const QString &caption, MsgButtons buttons, MsgIcon icon)
{
    QMessageBox::Icon qIcon = QMessageBox::NoIcon;
    switch (icon) {
    case MsgIcon::None:
        qIcon = QMessageBox::NoIcon;
        break;
    case MsgIcon::Critical:
        qIcon = QMessageBox::Critical;
        break;
    case MsgIcon::Question:
        qIcon = QMessageBox::Question;
        break;
    case MsgIcon::Exclamation:
        qIcon = QMessageBox::Warning;
        break;
    case MsgIcon::Information:
        qIcon = QMessageBox::Information;
        break;
    }
    QMessageBox::StandardButtons qButtons = QMessageBox::Ok;
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (buttons) {
    case MsgButtons::Ok:
        break;
    case MsgButtons::OkCancel:
        qButtons = QMessageBox::Ok | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    case MsgButtons::YesNo:
        qButtons = QMessageBox::Yes | QMessageBox::No;
        escape = QMessageBox::No;
        break;
    }
    CaptionedMessageBox box(qIcon, caption, text, qButtons, m_parent);
    box.setEscapeButton(escape);
    switch (box.exec()) {
    case QMessageBox::Cancel:
        return MsgAnswer::Cancel;
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    default:
        return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
    }
}

std::optional<QString> QtDialogs::input(const QString &prompt, const QString &caption, const QString &defaultText)
{
    bool ok = false;
    const QString text = QInputDialog::getText(m_parent, caption, prompt, QLineEdit::Normal, defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> QtDialogs::openFile(const QString &title, const QString &filter)
{
    const QString path = QFileDialog::getOpenFileName(m_parent, title, {}, qtFileFilter(filter));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> QtDialogs::saveFile(const QString &title, const QString &filter, bool confirmOverwrite)
{
    QFileDialog::Options options;
    if (!confirmOverwrite)
        options |= QFileDialog::DontConfirmOverwrite;
    const QString path = QFileDialog::getSaveFileName(m_parent, title, {}, qtFileFilter(filter), nullptr, options);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

QString qtFileFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : patterns)
            p = p.trimmed();
        patterns.removeAll(QString());
        // QFileDialog reads the patterns from the last parentheses, separated
        // by blanks. A description that shows its own "(*.wav,*.mid)" gets
        // them there instead of a second pair beside it.
        QString description = parts[i].trimmed();
        const QString shown = patterns.join(QLatin1Char(' '));
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        if (description.endsWith(QLatin1Char(')')) && open >= 0)
            entries << description.left(open) + QLatin1Char('(') + shown + QLatin1Char(')');
        else
            entries << QStringLiteral("%1 (%2)").arg(description, shown);
    }
    if (parts.size() % 2 == 1 && !parts.last().trimmed().isEmpty() && entries.isEmpty())
        entries << parts.last().trimmed(); // a bare pattern list without a description
    return entries.join(QStringLiteral(";;"));
}

} // namespace orvalen
