#pragma once

#include <QString>

namespace orvalen::ui {

// A flagged boundary's reason as the learner reads it, from the reason the
// command line prints and the library stores; an unknown one as it stands.
QString flagTextForLearner(const QString &storedReason);

} // namespace orvalen::ui
