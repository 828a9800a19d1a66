// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "review/reviewenrolment.h"

namespace orvalen::review {

bool enrolsSentence(const PracticeEvent &event)
{
    // An event with sentence 0 never enrols, whatever its kind.
    return event.sentence != 0 && (event.inDrill || event.kind == QLatin1String("dictation"));
}

EnrollingJournal::EnrollingJournal(PracticeJournal &log, ReviewCards &cards, std::function<QDateTime()> now)
    : m_log(log), m_cards(cards), m_now(std::move(now))
{}

void EnrollingJournal::record(const PracticeEvent &event)
{
    // The event is logged before the card is made, so a failed enrolment loses no practice.
    // Repeated events cost nothing, because enrolling a sentence that already has a card leaves it
    // unchanged.
    m_log.record(event);
    if (enrolsSentence(event) && !m_cards.enrol({event.course, event.sentence}, m_now()))
        qWarning("review cards: %s", qPrintable(m_cards.errorString())); // the practice itself is logged
}

} // namespace orvalen::review
