// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>
#include <QUrl>

namespace orvalen {

// The maker's contact endpoints, kept here and nowhere else.
inline constexpr char kSupportMail[] = "support@orvalen.example";
inline constexpr char kWebSite[] = "https://www.orvalen.example/";

// What the about window's web-site link label shows.
QString webSiteLabel();

// mailto link of the feedback command: subject 'Orvalen问题反馈' (with its
// single quotes), percent-encoded as UTF-8.
QUrl feedbackMail();

// mailto link of the about window's "email" label.
QUrl aboutMail();

// The maker's page "gb.html", which the about window's web link opens.
QString makerPage();

// True for an http or https address: those go to the system's web browser,
// everything else is a local page for the web view.
bool isWebAddress(const QString &target);

} // namespace orvalen
