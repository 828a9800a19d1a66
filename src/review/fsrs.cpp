// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "review/fsrs.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace orvalen::review {

namespace {

// The forgetting curve R(t, S) = (1 + F t / S)^D, with F chosen so that
// R(S, S) = 0.9.
constexpr double kDecay = -0.5;
// With the decay of -0.5, the curve at t = S is (1 + 19/81)^-0.5 = (100/81)^-0.5 = 0.9.
constexpr double kFactor = 19.0 / 81.0;
// Every returned stability is raised to at least this floor, so it stays positive for
// retrievability and pow.
constexpr double kMinStability = 0.01;

double clampDifficulty(double d)
{
    return std::clamp(d, 1.0, 10.0);
}
// The rating's enum value serves as the grade. initial() reads w[grade - 1], and the difficulty
// and same-day formulas centre on grade 3.
int grade(Rating r)
{
    return int(r);
}

} // namespace

Fsrs::Fsrs(FsrsParameters parameters) : m_p(parameters)
{
    // This solves R(t, S) = desiredRetention for t, giving t = S · (r^(1/decay) − 1) / F. With r =
    // 0.9 it gives 0.9^-2 − 1 = 0.2346, divided by 0.2346, so the factor is 1 and the interval
    // equals the stability.
    m_intervalFactor = (std::pow(m_p.desiredRetention, 1.0 / kDecay) - 1.0) / kFactor;
}

double Fsrs::retrievability(double elapsedDays, double stability) const
{
    // A negative elapsed time counts as zero, so the result never exceeds 1.
    if (stability <= 0)
        return 0;
    return std::pow(1.0 + kFactor * std::max(0.0, elapsedDays) / stability, kDecay);
}

double Fsrs::initialDifficulty(Rating rating) const
{
    // A grade of 1 gives w[4] − e^0 + 1 = w[4]; each higher grade subtracts a larger exponential.
    return m_p.w[4] - std::exp(m_p.w[5] * (grade(rating) - 1)) + 1.0;
}

MemoryState Fsrs::initial(Rating rating) const
{
    return {std::max(kMinStability, m_p.w[grade(rating) - 1]), clampDifficulty(initialDifficulty(rating))};
}

double Fsrs::nextDifficulty(double difficulty, Rating rating) const
{
    // A change that shrinks as the difficulty nears 10, then a pull towards
    // the difficulty of a first Easy.
    const double delta = -m_p.w[6] * (grade(rating) - 3);
    // Good leaves delta at zero. Otherwise the step is scaled by the room left below 10: from
    // difficulty 5 with delta 1, the damped value is 5 + 1 · 5 / 9 ≈ 5.56.
    const double damped = difficulty + delta * (10.0 - difficulty) / 9.0;
    return clampDifficulty(m_p.w[7] * initialDifficulty(Rating::Easy) + (1.0 - m_p.w[7]) * damped);
}

double Fsrs::recallStability(MemoryState m, double r, Rating rating) const
{
    const double hardPenalty = rating == Rating::Hard ? m_p.w[15] : 1.0;
    const double easyBonus = rating == Rating::Easy ? m_p.w[16] : 1.0;
    // The growth is larger for an easier card, a smaller stability and a lower retrievability at
    // review time.
    return m.stability
           * (1.0
              + std::exp(m_p.w[8]) * (11.0 - m.difficulty) * std::pow(m.stability, -m_p.w[9])
                    * (std::exp(m_p.w[10] * (1.0 - r)) - 1.0) * hardPenalty * easyBonus);
}

double Fsrs::forgetStability(MemoryState m, double r) const
{
    const double longTerm = m_p.w[11] * std::pow(m.difficulty, -m_p.w[12])
                            * (std::pow(m.stability + 1.0, m_p.w[13]) - 1.0) * std::exp(m_p.w[14] * (1.0 - r));
    // A lapse never leaves more than a same-day Again would.
    return std::min(longTerm, m.stability / std::exp(m_p.w[17] * m_p.w[18]));
}

double Fsrs::shortTermStability(double stability, Rating rating) const
{
    // Good and Easy raise the stability and Again and Hard lower it, unless w[18] shifts the
    // centre.
    return stability * std::exp(m_p.w[17] * (grade(rating) - 3 + m_p.w[18]));
}

MemoryState Fsrs::next(MemoryState memory, int elapsedDays, Rating rating) const
{
    const double r = retrievability(std::max(0, elapsedDays), memory.stability);
    const double s = rating == Rating::Again ? forgetStability(memory, r) : recallStability(memory, r, rating);
    return {std::max(kMinStability, s), nextDifficulty(memory.difficulty, rating)};
}

MemoryState Fsrs::sameDay(MemoryState memory, Rating rating) const
{
    return {std::max(kMinStability, shortTermStability(memory.stability, rating)),
            nextDifficulty(memory.difficulty, rating)};
}

int Fsrs::intervalDays(double stability) const
{
    // The interval is rounded, then held between 1 day and maximumInterval. A stability of 0.3
    // with a factor of 1 rounds to 0 and becomes 1.
    const double days = std::round(stability * m_intervalFactor);
    return int(std::clamp(days, 1.0, double(m_p.maximumInterval)));
}

int elapsedDays(const QDateTime &from, const QDateTime &to)
{
    if (!from.isValid() || !to.isValid())
        return 0;
    // Days are counted as calendar dates in `to`'s zone, so 23:50 and 00:10 the next day are one
    // day apart. A clock that moved backwards yields 0.
    const qint64 days = from.toTimeZone(to.timeZone()).date().daysTo(to.date());
    return int(std::clamp<qint64>(days, 0, 1000000));
}

CardSchedule rate(const Fsrs &fsrs, const CardSchedule &card, Rating rating, const QDateTime &now)
{
    const int days = card.state == CardState::New ? 0 : elapsedDays(card.lastReview, now);
    // The short steps on their first day take the model's same-day rule; a
    // card under review seen again on its day counts as an early review.
    const bool inSteps = card.state == CardState::Learning || card.state == CardState::Relearning;
    // memoryAfter is evaluated afresh for each rating asked about, so each rating's interval comes
    // from its own memory, apart from `out`.
    auto memoryAfter = [&](Rating r) {
        if (card.state == CardState::New)
            return fsrs.initial(r);
        return inSteps && days == 0 ? fsrs.sameDay(card.memory, r) : fsrs.next(card.memory, days, r);
    };
    auto interval = [&](Rating r) { return fsrs.intervalDays(memoryAfter(r).stability); };

    CardSchedule out = card;
    out.memory = memoryAfter(rating);
    out.lastReview = now;
    ++out.reps;
    auto inMinutes = [&](CardState state, int minutes) {
        out.state = state;
        out.scheduledDays = 0;
        out.due = now.addSecs(qint64(minutes) * 60);
    };
    auto inDays = [&](int d) {
        out.state = CardState::Review;
        out.scheduledDays = d;
        out.due = now.addDays(d);
    };

    switch (card.state) {
    case CardState::New:
        switch (rating) {
        case Rating::Again:
            inMinutes(CardState::Learning, 1);
            break;
        case Rating::Hard:
            inMinutes(CardState::Learning, 5);
            break;
        case Rating::Good:
            inMinutes(CardState::Learning, 10);
            break;
        case Rating::Easy:
            inDays(interval(Rating::Easy));
            break;
        }
        break;
    case CardState::Learning:
    case CardState::Relearning:
        switch (rating) {
        case Rating::Again:
            inMinutes(card.state, 5);
            break;
        case Rating::Hard:
            inMinutes(card.state, 10);
            break;
        case Rating::Good:
            inDays(interval(Rating::Good));
            break;
        case Rating::Easy:
            // Easy always lands at least one day after Good would.
            inDays(std::max(interval(Rating::Easy), interval(Rating::Good) + 1));
            break;
        }
        break;
    case CardState::Review: {
        if (rating == Rating::Again) {
            // Lapses are counted only when a card under review fails; misses during learning steps
            // are not counted.
            ++out.lapses;
            inMinutes(CardState::Relearning, 5);
            break;
        }
        int hard = interval(Rating::Hard);
        int good = interval(Rating::Good);
        // Capping hard first and then raising good keeps hard ≤ good < easy. For hard 5 and good
        // 4, hard becomes 4, good becomes 5, and easy becomes at least 6.
        hard = std::min(hard, good);
        good = std::max(good, hard + 1);
        const int easy = std::max(interval(Rating::Easy), good + 1);
        inDays(rating == Rating::Hard ? hard : rating == Rating::Good ? good : easy);
        break;
    }
    }
    return out;
}

} // namespace orvalen::review
