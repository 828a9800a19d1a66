// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

#include <functional>

namespace orvalen {

class MaterialDb;

// The whole text of a material for the text view: per record its English
// line and its Chinese line (CR LF between them), one empty line between
// records, nothing before the first line or after the last; a Null field is an
// empty line. Every record is shown. notebookOnly: only the records in the
// notebook. onBusy is called once, when the second record is read, so the
// caller can show its busy caption (and put its own caption back after).
// A missing file or table gives an empty text. Built in one pass, joined once.
QString ShowMaterialText(MaterialDb &db, const QString &code, bool notebookOnly,
                         const std::function<void()> &onBusy = {});

// The text view's notebook entry: the notebook records of "365", then those of
// "900", in one text of the same layout (one empty line also between the last
// "365" record and the first "900" record). onBusy as above, at most once.
QString ShowNotebookText(MaterialDb &db, const std::function<void()> &onBusy = {});

// What the learner is told where the notebook is chosen but holds no sentence.
QString emptyNotebookMessage();
// Whether the notebook's tables can be read at all: an unreadable database is
// not an empty notebook.
bool notebookReadable(MaterialDb &db);

} // namespace orvalen
