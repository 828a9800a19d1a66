#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace orvalen::course {

// PocketSphinx with its general US English models: hears what a sentence's
// audio says, knowing nothing of the text it should say, as a listener would.
class Recognizer {
public:
    // `modelDir` holds en-us/ (acoustic model), en-us.lm.bin and
    // cmudict-en-us.dict. On failure isOk() is false and error() says why.
    explicit Recognizer(const QString &modelDir);
    ~Recognizer();
    Recognizer(const Recognizer &) = delete;
    Recognizer &operator=(const Recognizer &) = delete;

    bool isOk() const;
    QString error() const;

    // The words heard in mono samples in [-1, 1] at 16 kHz, lower case and
    // separated by single spaces; empty when nothing was heard.
    QString recognize(const std::vector<float> &samples);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace orvalen::course
