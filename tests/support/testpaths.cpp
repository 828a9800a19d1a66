#include "testpaths.h"

#include "app/appcontext.h"

#include <QDir>

namespace orvalen::test {

// ctest passes both folders in the environment; the program itself reads none.
QString programDir()
{
    return appDirFromFolder(QDir::toNativeSeparators(qEnvironmentVariable("ORVALEN_PROGRAM_DIR")),
                            nativeSeparator());
}

QString sourceDir()
{
    return qEnvironmentVariable("ORVALEN_SOURCE_DIR");
}

} // namespace orvalen::test
