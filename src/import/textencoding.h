// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QByteArray>
#include <QString>

namespace orvalen::import {

enum class TextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Gb18030 };

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
    bool ok = false;
};

// The encoding's name as the learner is told it ("UTF-8 with BOM", "GB18030").
QString encodingName(TextEncoding encoding);

// Decodes a learner's text file. A byte-order mark decides (UTF-8, UTF-16 LE
// or BE), or else the zero bytes of UTF-16 text; without either, text that is valid UTF-8 is taken as UTF-8, and
// anything else as GB18030, which covers GBK and GB2312 and decodes every
// byte sequence Chinese editors write. ok is false only where neither reads.
DecodedText decodeText(const QByteArray &bytes);

} // namespace orvalen::import
