// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "textencoding.h"

#include <QStringDecoder>

#include <iconv.h>

#include <optional>

namespace orvalen::import {

namespace {

// Decodes all of `bytes` in one call and reports false if the decoder met any invalid sequence;
// `out` is written even when false is returned.
bool decodeStrict(QStringDecoder &decoder, QByteArrayView bytes, QString *out)
{
    *out = decoder.decode(bytes);
    return !decoder.hasError();
}

// glibc's iconv, for a Qt built without ICU (whose QStringDecoder knows no
// GB18030 by name).
bool decodeGb18030WithIconv(QByteArrayView bytes, QString *out)
{
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == iconv_t(-1))
        return false;
    // Sized so a single iconv call fits all output: a GB18030 character of one, two or four bytes
    // becomes at most one, three or four UTF-8 bytes, so twice the input always suffices, and the
    // extra 4 keeps the buffer non-empty for empty input.
    QByteArray utf8(bytes.size() * 2 + 4, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char *outPtr = utf8.data();
    size_t outLeft = size_t(utf8.size());
    // Any failure, whether an invalid sequence, an incomplete one at the end or a full buffer,
    // returns size_t(-1) and is treated alike as not decodable.
    const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == size_t(-1))
        return false;
    // outLeft is the unused tail of the buffer, so this keeps only the bytes iconv wrote.
    utf8.truncate(utf8.size() - qsizetype(outLeft));
    *out = QString::fromUtf8(utf8);
    return true;
}

bool decodeGb18030(QByteArrayView bytes, QString *out)
{
    // isValid is false when this Qt build knows no codec of that name, and only then is iconv
    // tried.
    QStringDecoder gb("GB18030", QStringDecoder::Flag::Stateless);
    if (gb.isValid())
        return decodeStrict(gb, bytes, out);
    return decodeGb18030WithIconv(bytes, out);
}

// Guesses byte order from where the zero bytes fall: true for little-endian, false for big-endian,
// nullopt when undecided. For example, "Hi!!" in UTF-16 LE is 8 bytes with zeros at odd places 1,
// 3, 5, 7, giving oddZeros 4 and half 4; since 8 > 4 and evenZeros is 0, the result is true.
std::optional<bool> utf16WithoutMark(QByteArrayView bytes)
{
    if (bytes.size() < 4 || bytes.size() % 2 != 0)
        return std::nullopt;
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == 0)
            ++(i % 2 == 0 ? evenZeros : oddZeros);
    const qsizetype half = bytes.size() / 2;
    // At least one zero at an even place, or zeros at odd places in half the code units or fewer,
    // rules out little-endian.
    if (oddZeros * 2 > half && evenZeros == 0)
        return true;
    if (evenZeros * 2 > half && oddZeros == 0)
        return false;
    return std::nullopt;
}

} // namespace

QString encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Utf8Bom:
        return QStringLiteral("UTF-8 with BOM");
    case TextEncoding::Utf16LE:
        return QStringLiteral("UTF-16 LE");
    case TextEncoding::Utf16BE:
        return QStringLiteral("UTF-16 BE");
    case TextEncoding::Gb18030:
        return QStringLiteral("GB18030");
    }
    // Reached only for a value outside the enumerators, and gives an empty name.
    return {};
}

DecodedText decodeText(const QByteArray &bytes)
{
    DecodedText result;
    const QByteArrayView view(bytes);
    // Records the chosen encoding and the outcome in `result` and returns a copy of it. `bom` is
    // the number of mark bytes skipped before decoding.
    auto decodeAs = [&](QStringConverter::Encoding encoding, TextEncoding taken, qsizetype bom) {
        QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
        result.encoding = taken;
        result.ok = decodeStrict(decoder, view.sliced(bom), &result.text);
        return result;
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeAs(QStringConverter::Utf8, TextEncoding::Utf8Bom, 3);
    if (bytes.startsWith("\xFF\xFE"))
        return decodeAs(QStringConverter::Utf16LE, TextEncoding::Utf16LE, 2);
    if (bytes.startsWith("\xFE\xFF"))
        return decodeAs(QStringConverter::Utf16BE, TextEncoding::Utf16BE, 2);
    // UTF-16 without its mark: English text has a zero byte in every other
    // place, which no 8-bit encoding of a text has.
    if (const std::optional<bool> littleEndian = utf16WithoutMark(view))
        return decodeAs(*littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                        *littleEndian ? TextEncoding::Utf16LE : TextEncoding::Utf16BE, 0);
    // The result is kept only if the text is valid UTF-8; otherwise its fields are overwritten
    // below.
    decodeAs(QStringConverter::Utf8, TextEncoding::Utf8, 0);
    if (result.ok)
        return result;
    // The encoding is reported as GB18030 even when that decoding fails too, with ok false.
    result.encoding = TextEncoding::Gb18030;
    result.ok = decodeGb18030(view, &result.text);
    return result;
}

} // namespace orvalen::import
