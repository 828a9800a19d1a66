// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "practice/recipe.h"

namespace orvalen {

namespace {

// One row of the table that links each step kind to the key it is stored under; both lookups below
// walk kKinds, so a kind missing from it gets an empty key and a key missing from it is never
// recognised.
struct KindName {
    RecipeStep::Kind kind;
    const char *key;
};
constexpr KindName kKinds[] = {
    {RecipeStep::Kind::Listen, "listen"},       {RecipeStep::Kind::Gap, "gap"},
    {RecipeStep::Kind::Dictation, "dictation"}, {RecipeStep::Kind::ShowText, "showText"},
    {RecipeStep::Kind::Advance, "advance"},     {RecipeStep::Kind::Record, "record"},
    {RecipeStep::Kind::Compare, "compare"},     {RecipeStep::Kind::Shadow, "shadow"},
};

// At most three significant digits, in whichever of fixed or exponent form is shorter: 1.0 reads
// "1", 0.9 reads "0.9" and 1.234 reads "1.23". Every number describeStep shows goes through it.
QString number(double value)
{
    return QString::number(value, 'g', 3);
}

} // namespace

// Linear search of kKinds; the empty string is returned only for a value outside the named kinds.
QString stepKindKey(RecipeStep::Kind kind)
{
    for (const KindName &k : kKinds)
        if (k.kind == kind)
            return QString::fromLatin1(k.key);
    return {};
}

// Exact, case-sensitive match against the stored keys, so "Listen" or " listen" give nullopt.
std::optional<RecipeStep::Kind> stepKindFromKey(const QString &key)
{
    for (const KindName &k : kKinds)
        if (key == QLatin1String(k.key))
            return k.kind;
    return std::nullopt;
}

QString describeStep(const RecipeStep &step)
{
    switch (step.kind) {
    case RecipeStep::Kind::Listen:
        // For example, listen(3, 0.9) gives "听 ×3（0.9 倍速）". The count fills %1 first, then the
        // speed fills %2.
        return QStringLiteral("听 ×%1（%2 倍速）").arg(step.count).arg(number(step.speed));
    case RecipeStep::Kind::Gap:
        // For example, gap(1.0, 1.2) reads "停顿 1 秒 + 1.2 × 句长": one second plus 1.2 times the
        // sentence's length.
        return QStringLiteral("停顿 %1 秒 + %2 × 句长").arg(number(step.seconds), number(step.factor));
    case RecipeStep::Kind::Dictation:
        return QStringLiteral("听写");
    case RecipeStep::Kind::ShowText:
        return QStringLiteral("显示全文");
    case RecipeStep::Kind::Advance:
        return QStringLiteral("下一句");
    case RecipeStep::Kind::Record:
        return QStringLiteral("录音，最长 %1 秒 + %2 × 句长").arg(number(step.seconds), number(step.factor));
    case RecipeStep::Kind::Compare:
        return QStringLiteral("与原声对比");
    case RecipeStep::Kind::Shadow:
        return QStringLiteral("边听边录，最长 %1 秒 + %2 × 句长").arg(number(step.seconds), number(step.factor));
    }
    // Reached only for a kind value outside the enum's named kinds.
    return {};
}

// Collects every fault instead of stopping at the first one. Steps are numbered from 1 in the
// messages. Dictation, ShowText, Advance and Compare steps carry no values to check.
QStringList validateRecipe(const Recipe &recipe)
{
    QStringList faults;
    if (recipe.name.trimmed().isEmpty())
        faults << QStringLiteral("请给练习方案起一个名字。");
    if (recipe.steps.isEmpty())
        faults << QStringLiteral("练习方案至少要有一个步骤。");
    for (int i = 0; i < recipe.steps.size(); ++i) {
        const RecipeStep &s = recipe.steps[i];
        const int n = i + 1;
        if (s.kind == RecipeStep::Kind::Listen) {
            if (s.count < 1)
                faults << QStringLiteral("第%1步：听的遍数至少是 1。").arg(n);
            // The 1e-9 slack lets speeds that come out of arithmetic just past 0.5 or 1.5 still
            // pass. Writing the test as a negation makes NaN fail as well. The message quotes 0.5
            // and 1.5 as text, so it has to follow kMinSpeed and kMaxSpeed if those change.
            if (!(s.speed >= kMinSpeed - 1e-9 && s.speed <= kMaxSpeed + 1e-9))
                faults << QStringLiteral("第%1步：语速必须在 0.5 到 1.5 之间。").arg(n);
        } else if (s.kind == RecipeStep::Kind::Gap) {
            if (s.seconds < 0 || s.factor < 0)
                faults << QStringLiteral("第%1步：停顿不能是负数。").arg(n);
        } else if (s.kind == RecipeStep::Kind::Record || s.kind == RecipeStep::Kind::Shadow) {
            // Negative values are reported first. Only when both are non-negative is a zero total
            // rejected, so record(0, 0) gets "录音要有时间", whereas a gap of 0 plus 0 is allowed.
            if (s.seconds < 0 || s.factor < 0)
                faults << QStringLiteral("第%1步：录音时间不能是负数。").arg(n);
            else if (s.seconds + s.factor <= 0)
                faults << QStringLiteral("第%1步：录音要有时间。").arg(n);
        }
    }
    return faults;
}

const QVector<Recipe> &builtInRecipes()
{
    // A function-local static: it is built once on the first call and the same vector is returned
    // after that. Each entry gives a name, its steps, a hiding level (nullopt keeps the learner's
    // own), and builtIn true.
    static const QVector<Recipe> recipes = {
        {QStringLiteral("跟读"),
         {RecipeStep::listen(2), RecipeStep::gap(1.0, 1.2), RecipeStep::advance()},
         std::nullopt,
         true},
        {QStringLiteral("听写"),
         {RecipeStep::listen(3, 0.9), RecipeStep::gap(1.0, 1.0), RecipeStep::dictation(), RecipeStep::showText(),
          RecipeStep::advance()},
         std::nullopt,
         true},
        // Saying it from the Chinese takes longer than repeating it.
        {QStringLiteral("背诵"),
         {RecipeStep::gap(2.0, 1.5), RecipeStep::listen(1), RecipeStep::advance()},
         HidingLevel::ChineseOnly,
         true},
        // Shadowing: the learner's take right after the model, then both
        // back to back at the same loudness.
        {QStringLiteral("跟读录音"),
         {RecipeStep::listen(1), RecipeStep::record(1.0, 1.5), RecipeStep::compare(), RecipeStep::advance()},
         std::nullopt,
         true},
        // True shadowing: the learner speaks along with the model (with
        // headphones), then hears both.
        {QStringLiteral("同步跟读"),
         {RecipeStep::shadow(1.5, 1.2), RecipeStep::compare(), RecipeStep::advance()},
         std::nullopt,
         true},
    };
    return recipes;
}

} // namespace orvalen
