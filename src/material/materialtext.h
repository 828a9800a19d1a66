#pragma once

#include <QString>

#include <functional>

namespace orvalen {

class MaterialDb;

// The whole text of a material for the text view: per record its English
// line and its Chinese line (CR LF between them), one empty line between
// records. notebookOnly: only the records in the notebook. onBusy is called
// once, when the second record is reached, so the caller can show its busy
// caption.
QString ShowMaterialText(MaterialDb &db, const QString &code, bool notebookOnly,
                         const std::function<void()> &onBusy = {});

} // namespace orvalen
