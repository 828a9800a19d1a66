#pragma once

#include <QLoggingCategory>

// Failing component operations the player skips; quiet unless enabled.
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)
