#pragma once

#include <QSqlDatabase>
#include <QString>

namespace orvalen {

// Lists again the take files found in `folder` in a learner database that
// lost its list (a damaged one set aside): each file's name holds its course
// and row ("900-12-20261213-071502-123.flac", "import_7-3-…"), its length
// comes from the file. Files already listed and names of another shape are
// left alone. Returns how many were listed.
int relistTakesOnDisk(QSqlDatabase db, const QString &folder);

} // namespace orvalen
