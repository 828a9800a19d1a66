// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "import/importedmaterials.h"

#include "import/librarystore.h"

namespace orvalen::import {

// Each course gives one material keyed by LibraryStore::courseKey, even if it ends up with no
// sentences. Each sentence keeps its stored row, so the numbering follows the library even when
// not-found rows leave gaps.
QVector<PracticeMaterial> importedMaterials(LibraryStore &store)
{
    QVector<PracticeMaterial> out;
    for (const LibraryCourse &course : store.courses()) {
        PracticeMaterial material{LibraryStore::courseKey(course.id), course.name, {}};
        for (const LibrarySentence &s : store.sentences(course.id)) {
            // start == end marks a sentence the import found no audio for.
            if (s.end <= s.start)
                continue;
            // The positions are narrowed to 32 bits to match PracticeSentence.
            material.sentences.push_back(PracticeSentence{material.key,
                                                          s.row,
                                                          course.audioPath,
                                                          std::int32_t(s.start),
                                                          std::int32_t(s.end),
                                                          s.english,
                                                          s.chinese,
                                                          s.marked,
                                                          {},
                                                          s.id,
                                                          std::int32_t(s.speechStart),
                                                          std::int32_t(s.speechEnd)});
        }
        out.push_back(std::move(material));
    }
    return out;
}

} // namespace orvalen::import
