// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "export/exportoutput.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

namespace orvalen::exporting {

QString formatName(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Apkg:
        return QStringLiteral("apkg");
    case ExportFormat::Pdf:
        return QStringLiteral("pdf");
    case ExportFormat::Html:
        return QStringLiteral("html");
    case ExportFormat::Srt:
        return QStringLiteral("srt");
    case ExportFormat::Lrc:
        return QStringLiteral("lrc");
    case ExportFormat::Takes:
        return QStringLiteral("takes");
    }
    return {};
}

std::optional<ExportFormat> formatOfName(const QString &name)
{
    for (const ExportFormat f : {ExportFormat::Apkg, ExportFormat::Pdf, ExportFormat::Html, ExportFormat::Srt,
                                 ExportFormat::Lrc, ExportFormat::Takes})
        if (formatName(f) == name)
            return f;
    return std::nullopt;
}

// The suffix is built from formatName(), so a file export gets ".pdf", ".html" and so on. A takes
// export gets an empty suffix, because its path alone decides between a folder and a .zip file.
QString suffixOf(ExportFormat format)
{
    return format == ExportFormat::Takes ? QString() : QLatin1Char('.') + formatName(format);
}

namespace {

// Any character in the Other_Control category counts, such as a tab or a line break.
bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

} // namespace

// The checks run in a fixed order and the first failure is returned: an empty path, control
// characters, a folder-like name, a wrong suffix, an existing folder, and then whether the parent
// folder and any existing file can be written.
std::optional<ExportProblem> refusalOfOutput(const QString &path, ExportFormat format)
{
    if (path.trimmed().isEmpty())
        return ExportProblem{QStringLiteral("no output file was given"), QStringLiteral("没有选择保存的位置。")};
    if (hasControlCharacter(path))
        return ExportProblem{QStringLiteral("the output name holds a control character"),
                             QStringLiteral("文件名里有控制字符，请换一个名字。")};
    const QFileInfo out(path);
    const QString name = out.fileName();
    // The file name is empty for a path that ends in a separator, such as "out/".
    if (name.isEmpty() || name == u"." || name == u"..")
        return ExportProblem{QStringLiteral("%1 names a folder, not a file").arg(path),
                             QStringLiteral("“%1”是文件夹，不是文件。").arg(path)};
    // The suffix is lowercased, so "Notes.PDF" passes for Pdf. suffix() takes only the part after
    // the last dot, so "a.tar.gz" yields "gz".
    const QString suffix = out.suffix().toLower();
    if (format == ExportFormat::Takes) {
        // For takes, "lesson" (no suffix) becomes a folder and "lesson.zip" a zip file, while
        // "lesson.tar" is refused.
        if (!suffix.isEmpty() && suffix != u"zip")
            return ExportProblem{QStringLiteral("takes go to a folder or a .zip file, not \"%1\"").arg(name),
                                 QStringLiteral("录音只能导出到文件夹或 .zip 文件，不能是“%1”。").arg(name)};
    } else {
        const QString wanted = formatName(format);
        if (suffix != wanted && !(format == ExportFormat::Html && suffix == u"htm"))
            return ExportProblem{QStringLiteral("--out must name a .%1 file, not \"%2\"").arg(wanted, name),
                                 QStringLiteral("文件名应以 .%1 结尾，不能是“%2”。").arg(wanted, name)};
    }
    // An existing folder is refused even for a takes export, because the rename in commit() never
    // replaces a folder.
    if (out.isDir())
        return ExportProblem{
            QStringLiteral("%1 is a folder that is there already; nothing is written into it").arg(path),
            QStringLiteral("“%1”是已有的文件夹，不能覆盖。").arg(path)};
    const QFileInfo folder(out.absolutePath());
    if (!folder.isDir())
        return ExportProblem{QStringLiteral("%1: no such folder").arg(out.absolutePath()),
                             QStringLiteral("文件夹“%1”不存在。").arg(out.absolutePath())};
    if (!folder.isWritable())
        return ExportProblem{QStringLiteral("%1: the folder cannot be written").arg(out.absolutePath()),
                             QStringLiteral("文件夹“%1”不能写入。").arg(out.absolutePath())};
    if (out.exists() && !out.isWritable())
        return ExportProblem{QStringLiteral("%1 cannot be written").arg(path),
                             QStringLiteral("“%1”不能写入。").arg(path)};
    return std::nullopt;
}

QString safeFileName(const QString &title)
{
    // Each of these characters, and each control character, becomes '_'. For example, `Lesson 3:
    // "Hi"` becomes `Lesson 3_ _Hi_`.
    static const QString refused = QStringLiteral("/\\:*?\"'<>|`");
    QString out;
    for (const QChar c : title.trimmed())
        out += refused.contains(c) || c.category() == QChar::Other_Control ? QLatin1Char('_') : c;
    // Leading dots are stripped so the name is not hidden on systems that hide dot-files.
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    // Names stay well under the 255 bytes most file systems allow.
    while (out.toUtf8().size() > 120)
        out.chop(1);
    // The name falls back to "orvalen" when nothing is left, for example for a title of "..." or
    // only spaces.
    return out.trimmed().isEmpty() ? QStringLiteral("orvalen") : out.trimmed();
}

PendingOutput::PendingOutput(QString target) : m_target(std::move(target))
{
    const QFileInfo info(m_target);
    // The pending path sits in the target's own folder so the rename stays on one file system. For
    // example, "notes.pdf" gives ".notes.pdf.1a2b3c4d.part". The random hex keeps two exports to
    // one target apart, and the leading dot hides it.
    m_pending = info.absoluteDir().filePath(QStringLiteral(".%1.%2.part")
                                                .arg(info.fileName())
                                                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
}

PendingOutput::~PendingOutput()
{
    // After commit the pending path has become the target, so nothing is removed.
    if (m_committed)
        return;
    std::error_code ignored;
    // remove_all() covers both a pending file and a pending takes folder. Errors are ignored,
    // including the case where the writer never created anything.
    std::filesystem::remove_all(QFile::encodeName(m_pending).constData(), ignored);
}

bool PendingOutput::commit(QString *error)
{
    std::error_code ec;
    // rename() replaces a file in one step; a folder is never replaced
    // (refusalOfOutput() refuses one that is there).
    std::filesystem::rename(QFile::encodeName(m_pending).constData(), QFile::encodeName(m_target).constData(), ec);
    // On failure m_committed stays false, so the destructor removes the pending file or folder.
    if (ec) {
        *error = QString::fromLocal8Bit(ec.message().c_str());
        return false;
    }
    m_committed = true;
    return true;
}

} // namespace orvalen::exporting
