// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "practice/hiding.h"
#include "practice/practicematerial.h"

#include <QAbstractListModel>
#include <QVector>

namespace orvalen {

// The practice window's sentence list: the sentences of a material that
// match the search, one line each ("12  English  中文").
class PracticeSentenceModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setMaterial(const PracticeMaterial *material);
    // The same material, now kept at another address (its list grew).
    void materialMoved(const PracticeMaterial *material) { m_material = material; }
    // Keeps the sentences holding `text`; returns how many.
    int setFilter(const QString &text);
    const QVector<int> &shown() const { return m_shown; }
    // The list row of material sentence `index`; -1 when it is not shown.
    int rowOf(int index) const { return int(m_shown.indexOf(index)); }
    // The rows show as much of each sentence as the sentence pane does, so
    // the list never tells what the learner has chosen to hide.
    void setHiding(HidingLevel level);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    const PracticeMaterial *m_material = nullptr;
    QVector<int> m_shown;
    HidingLevel m_hiding = HidingLevel::Full;
};

} // namespace orvalen
