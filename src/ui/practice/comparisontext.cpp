// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/practice/comparisontext.h"

#include "analysis/comparison.h"

#include <QStringList>

#include <cmath>

namespace orvalen {

namespace {

QString seconds(double s)
{
    // Always one decimal place. For example, 3 gives "3.0".
    return QString::number(s, 'f', 1);
}

ComparisonNumber pausesText(const QString &label, const QString &toolTip, const std::vector<PauseDifference> &pauses)
{
    // Lists each pause by its model-time start and its own length, joined with commas. An empty
    // list gives the "none" text instead.
    QStringList at;
    for (const PauseDifference &p : pauses)
        at << QStringLiteral("%1 秒处（%2 秒）").arg(seconds(p.inModel.start), seconds(p.seconds));
    const QString value = pauses.empty()
                              ? QStringLiteral("没有")
                              : QStringLiteral("%1 处：%2").arg(pauses.size()).arg(at.join(QStringLiteral("，")));
    return {label, value, toolTip};
}

} // namespace

ComparisonNumber speakingTimeText(const Comparison &c)
{
    ComparisonNumber n;
    n.label = QStringLiteral("说话时长");
    n.toolTip = QStringLiteral("从第一个词到最后一个词用了多少时间，中间的停顿也算在内。"
                               "比原声长，说明说得慢或停得多；比原声短，说明说得快。");
    // If either speaking time is zero or less there is nothing to compare. A zero model time would
    // also make the division below divide by zero.
    if (c.modelSpeakingSeconds <= 0.0 || c.takeSpeakingSeconds <= 0.0) {
        n.value = QStringLiteral("录音里没有听到说话");
        return n;
    }
    // The take's change over the model in whole percent. For example, 3.3 s against 3.0 s gives
    // 10, shown as slower. 2.7 s gives -10, shown as 10 percent faster.
    const int percent = int(std::lround((c.takeSpeakingSeconds / c.modelSpeakingSeconds - 1.0) * 100.0));
    const QString compared = percent == 0  ? QStringLiteral("和原声一样")
                             : percent > 0 ? QStringLiteral("比原声慢 %1%").arg(percent)
                                           : QStringLiteral("比原声快 %1%").arg(-percent);
    n.value = QStringLiteral("你 %1 秒，原声 %2 秒（%3）")
                  .arg(seconds(c.takeSpeakingSeconds), seconds(c.modelSpeakingSeconds), compared);
    return n;
}

ComparisonNumber extraPausesText(const Comparison &c)
{
    return pausesText(QStringLiteral("多出的停顿"),
                      QStringLiteral("原声连着说、你却停了 0.15 秒以上的地方。位置按原声的时间算。"), c.extraPauses);
}

ComparisonNumber missingPausesText(const Comparison &c)
{
    return pausesText(QStringLiteral("少了的停顿"),
                      QStringLiteral("原声停顿了、你却连着说下去的地方。位置按原声的时间算。"), c.missingPauses);
}

ComparisonNumber pitchRangeText(const Comparison &c)
{
    ComparisonNumber n;
    n.label = QStringLiteral("音高起伏");
    n.toolTip = QStringLiteral("说话时声音高低变化的幅度，单位是半音（不算最高和最低的一成）。"
                               "比原声小很多，说明语调偏平；男女声音高不同，比的是起伏，不是高低。");
    // If either pitch range is zero or less, the can't-compare text replaces the numbers.
    if (c.modelPitchRange <= 0.0 || c.takePitchRange <= 0.0) {
        n.value = QStringLiteral("浊音太少，无法比较");
        return n;
    }
    n.value = QStringLiteral("你 %1 个半音，原声 %2 个半音")
                  .arg(QString::number(c.takePitchRange, 'f', 1), QString::number(c.modelPitchRange, 'f', 1));
    return n;
}

} // namespace orvalen
