// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/practice/flagtext.h"

#include "import/importitem.h"

#include <cerrno>
#include <cstring>

namespace orvalen::ui {

// Each known flag's flagReason is compared with the stored text, and the first match returns that
// flag's Chinese text. A reason that matches none of the seven entries is returned unchanged.
QString flagTextForLearner(const QString &storedReason)
{
    using import::ItemFlag;
    static const std::pair<ItemFlag, const char *> texts[] = {
        {ItemFlag::SpeechAtBoundary, "分界处有说话声"},      {ItemFlag::DurationOutOfLine, "长度和文本不相称"},
        {ItemFlag::WeakMatch, "听到的词和文本对不上"},       {ItemFlag::SentenceNotFound, "录音里没找到这句"},
        {ItemFlag::TextLeftOver, "录音之后剩下的文本"},      {ItemFlag::AudioLeftOver, "没有文本的一段录音"},
        {ItemFlag::SoundBeforeSpeech, "说话前有音乐或杂音"},
    };
    for (const auto &[flag, text] : texts)
        if (import::flagReason(flag) == storedReason)
            return QString::fromUtf8(text);
    return storedReason;
}

// The message is taken by value and edited in place. First, each system error text found in it is
// replaced, then each known English phrase, in table order.
QString systemReasonsForLearner(QString message)
{
    // By the system's own wording of each code, so whatever language it
    // speaks the reason is found.
    static const std::pair<int, const char *> reasons[] = {
        {EPERM, "不允许这样操作（没有权限）"},
        {EACCES, "没有权限"},
        {EROFS, "这个位置只能读，不能写"},
        {ENOSPC, "磁盘已满"},
        {EDQUOT, "超出了磁盘配额"},
        {ENOENT, "文件或文件夹不存在"},
        {EISDIR, "这是一个文件夹"},
        {EFBIG, "文件太大"},
        {EIO, "读写出错"},
    };
    for (const auto &[code, text] : reasons) {
        // strerror gives the text in the current C locale, which matches how the system wrote the
        // reason into the message.
        const QString system = QString::fromLocal8Bit(std::strerror(code));
        // An empty text is skipped, because replacing an empty string would insert the Chinese
        // around every character.
        if (!system.isEmpty())
            message.replace(system, QString::fromUtf8(text));
    }
    // What the import and the library say failed.
    static const std::pair<const char *, const char *> phrases[] = {
        {"cannot read the audio", "无法读取录音"},
        {"cannot decode the audio", "无法解码录音"},
        {"the audio holds no sound", "录音里没有声音"},
        {"no speech found in the audio", "录音里没有找到说话声"},
        {"too short to hold a sentence: the audio lasts", "太短，放不下一个句子：录音只有"},
        {"cannot read the text", "无法读取文本"},
        {"the text is empty", "文本是空的"},
        {"the text is neither UTF-8, UTF-16 nor GB18030", "文本的编码既不是 UTF-8、UTF-16，也不是 GB18030"},
        {"cannot write the copy", "无法写入录音的副本"},
        {"cannot make the folder for the audio", "无法建立存放录音的文件夹"},
        {"cannot put the copy in place", "无法把录音的副本放到位"},
        {"the audio file is not there", "录音文件不见了"},
        {"cannot write the library", "无法写入学习记录"},
        {"cannot store the course", "无法保存课程"},
        {"the course needs a name", "课程需要一个名称"},
    };
    // Phrases are replaced after the system reasons, so in an English locale "cannot write the
    // library: Permission denied" becomes "无法写入学习记录: 没有权限". Paths around the phrases are left as
    // they are.
    for (const auto &[english, chinese] : phrases)
        message.replace(QLatin1String(english), QString::fromUtf8(chinese));
    return message;
}

} // namespace orvalen::ui
