// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QDateTime>

#include <array>

namespace orvalen::review {

// How the learner says a review went (keys 1 to 4).
enum class Rating { Again = 1, Hard = 2, Good = 3, Easy = 4 };

// Where a card is in its life: never reviewed, in its first short steps,
// reviewed at growing intervals, or back in short steps after a lapse.
// The numbers are stored.
enum class CardState { New = 0, Learning = 1, Review = 2, Relearning = 3 };

// The memory model's two variables: stability (days until recall falls to
// 90 %) and difficulty (1 to 10).
struct MemoryState {
    double stability = 0;
    double difficulty = 0;
};

// The FSRS memory model, version 5, with its published default weights.
struct FsrsParameters {
    std::array<double, 19> w{0.40255, 1.18385, 3.173, 15.69105, 7.1949, 0.5345, 1.4604, 0.0046,  1.54575, 0.1192,
                             1.01925, 1.9395,  0.11,  0.29605,  2.2698, 0.2315, 2.9898, 0.51655, 0.6621};
    double desiredRetention = 0.9;
    int maximumInterval = 36500; // days
};

class Fsrs {
public:
    explicit Fsrs(FsrsParameters parameters = {});

    // The probability of recall after `elapsedDays` at `stability`.
    double retrievability(double elapsedDays, double stability) const;
    // The memory after a first rating.
    MemoryState initial(Rating rating) const;
    // The memory after a rating `elapsedDays` whole days after the last one.
    MemoryState next(MemoryState memory, int elapsedDays, Rating rating) const;
    // The memory after a rating in the short steps on the day of the last
    // one, which the model treats apart.
    MemoryState sameDay(MemoryState memory, Rating rating) const;
    // The whole days until recall falls to the desired retention.
    int intervalDays(double stability) const;

private:
    double initialDifficulty(Rating rating) const;
    double nextDifficulty(double difficulty, Rating rating) const;
    double recallStability(MemoryState memory, double r, Rating rating) const;
    double forgetStability(MemoryState memory, double r) const;
    double shortTermStability(double stability, Rating rating) const;

    FsrsParameters m_p;
    double m_intervalFactor = 1.0;
};

// A card's schedule: what the scheduler reads and writes for one sentence.
struct CardSchedule {
    CardState state = CardState::New;
    MemoryState memory;
    QDateTime due;         // when the card is next shown
    QDateTime lastReview;  // invalid for a new card
    int scheduledDays = 0; // 0 while in short steps
    int reps = 0;
    int lapses = 0;
};

// Whole days from `from` to `to` counted by calendar date in `to`'s time
// zone; never negative, so a clock set back cannot unlearn a card.
int elapsedDays(const QDateTime &from, const QDateTime &to);

// The card after a rating given at `now`. New and lapsed cards go through
// short steps of minutes before they get intervals of days; among the four
// ratings of a card under review Hard never gives more days than Good and
// Easy always more than Good.
CardSchedule rate(const Fsrs &fsrs, const CardSchedule &card, Rating rating, const QDateTime &now);

} // namespace orvalen::review
