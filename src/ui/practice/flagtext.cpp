#include "ui/practice/flagtext.h"

#include "import/importitem.h"

namespace orvalen::ui {

QString flagTextForLearner(const QString &storedReason)
{
    using import::ItemFlag;
    static const std::pair<ItemFlag, const char *> texts[] = {
        {ItemFlag::SpeechAtBoundary, "分界处有说话声"},
        {ItemFlag::DurationOutOfLine, "长度和文本不相称"},
        {ItemFlag::WeakMatch, "听到的词和文本对不上"},
        {ItemFlag::SentenceNotFound, "录音里没找到这句"},
        {ItemFlag::TextLeftOver, "录音之后剩下的文本"},
        {ItemFlag::AudioLeftOver, "没有文本的一段录音"},
    };
    for (const auto &[flag, text] : texts)
        if (import::flagReason(flag) == storedReason)
            return QString::fromUtf8(text);
    return storedReason;
}

} // namespace orvalen::ui
