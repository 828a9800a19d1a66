// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "practice/practiceports.h"
#include "review/reviewcards.h"

#include <QDateTime>

#include <functional>

namespace orvalen::review {

// Whether a practice event makes its sentence a review card: a dictation,
// or anything done to it in a drill. A plain listen does not.
bool enrolsSentence(const PracticeEvent &event);

// The practice journal that also makes cards: every event goes on to the
// practice log as before, and a sentence practised in a drill or dictated
// becomes a card.
class EnrollingJournal final : public PracticeJournal {
public:
    EnrollingJournal(PracticeJournal &log, ReviewCards &cards, std::function<QDateTime()> now);
    void record(const PracticeEvent &event) override;

private:
    PracticeJournal &m_log;
    ReviewCards &m_cards;
    std::function<QDateTime()> m_now;
};

} // namespace orvalen::review
