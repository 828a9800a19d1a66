// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "takes/takeports.h"

#include <QFuture>
#include <QObject>
#include <QTemporaryDir>

#include <optional>

namespace orvalen {

struct AnalysedModel;

// The session's slow work on the thread pool: a take checked for speech
// and written, a take compared with its model (the model analysed once per
// sentence, ahead when asked) and its level-matched copy written.
class ConcurrentTakeWork final : public QObject, public TakeWork {
    Q_OBJECT
public:
    explicit ConcurrentTakeWork(QObject *parent = nullptr);
    ~ConcurrentTakeWork() override;

    void keep(const QString &path, const TakeAudio &take, std::function<void(QString)> done) override;
    void compare(const CompareJob &job, std::function<void(CompareOutcome)> done) override;
    void prepareModel(const ShadowingSentence &sentence) override;

    struct PreparedModel {
        std::shared_ptr<const AnalysedModel> model;
        QString error;
    };

private:
    QFuture<PreparedModel> modelOf(const ShadowingSentence &sentence);

    QTemporaryDir m_scratch; // level-matched copies of takes for playback
    int m_copies = 0;
    // The model of the last sentence asked for, analysed or on its way.
    QString m_modelKey;
    QFuture<PreparedModel> m_model;
    std::optional<ShadowingSentence> m_next; // chosen while another model was analysed
};

} // namespace orvalen
