#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Orvalen developers
#
# Usage: scripts/measure-speech-silence.py PROGRAM_DIR CODE [ROW]
# Silence before and after the speech inside each sentence's marks, and the
# drill gap for a row: decoded by ffmpeg, 10 ms frames, speech = within 40 dB
# of the course's loudest frame. The practice window's figures use its margins
# (120 ms before, 200 ms after the stored speech).
import sqlite3, subprocess, sys, statistics, array

def frames(path):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-ac", "1", "-ar", "16000", "-"],
                         capture_output=True, check=True).stdout
    a = array.array("h"); a.frombytes(raw)
    out = []
    for i in range(0, len(a) - 159, 160):
        s = 0
        for v in a[i:i+160]:
            s += v * v
        out.append(s / 160.0)
    return out

def main(program, code, row):
    db = sqlite3.connect(program + "/cEnglish.mdb")
    marks = [r[0] for r in db.execute("SELECT sndbegin FROM en%s ORDER BY rowid" % code)]
    spans = {}
    try:
        for m, a, b in db.execute("SELECT sndbegin, speech_start, speech_end FROM speech_span WHERE course=? AND speech_end IS NOT NULL", (code,)):
            spans[m] = (a, b)
    except sqlite3.Error:
        pass
    e = frames(program + "/source/%s.sec" % code)
    loud = max(e) * 1e-4
    sp = [x > loud for x in e]
    before, after, speech = [], [], []
    start = 0
    per = []
    for k, m in enumerate(marks):
        end = min(m, len(sp))
        idx = [i for i in range(start, end) if sp[i]]
        if idx:
            if k > 0:
                before.append((idx[0] - start) / 100)
            after.append((end - idx[-1] - 1) / 100)
            speech.append((idx[-1] + 1 - idx[0]) / 100)
        per.append((start, end, idx[0] if idx else None, idx[-1] + 1 if idx else None))
        start = end
    q = lambda v, p: sorted(v)[int(p * (len(v) - 1))]
    print("course %s: %d sentences" % (code, len(marks)))
    print("  silence before speech inside the marks: median %.2f s, 10%% %.2f, 90%% %.2f, longest %.2f" % (statistics.median(before), q(before, .1), q(before, .9), max(before)))
    print("  silence after speech inside the marks:  median %.2f s" % statistics.median(after))
    print("  speech: median %.2f s; share of silence in what a sentence plays: %.0f %%" % (statistics.median(speech), 100 * (sum(before) + sum(after)) / (sum(before) + sum(after) + sum(speech))))
    hb, ha = [], []
    start = 0
    for k, m in enumerate(marks):
        if m in spans:
            a, b = spans[m]
            hs, he = max(start, a - 12), min(m, b + 20)
            idx = [i for i in range(hs, he + 1) if i < len(sp) and sp[i]]
            if idx:
                hb.append((idx[0] - hs) / 100)
                ha.append((he + 1 - idx[-1] - 1) / 100)
        start = m
    if hb:
        print("  practice window (speech with margins): silence before median %.2f s (longest %.2f), after median %.2f s (longest %.2f)" % (statistics.median(hb), max(hb), statistics.median(ha), max(ha)))
    if row:
        s, t, a, b = per[row - 1]
        span = (t - s) / 100
        heard = (b - a) / 100
        m = marks[row - 1]
        if m in spans:
            st, en = spans[m]
            length = (en - st) / 100
            basis = "stored speech"
        else:
            length = span
            basis = "span between marks"
        print("  row %d: span %.2f s, speech heard %.2f s; drill gap 1 s + 1.2 x %s = %.2f s" % (row, span, heard, basis, 1 + 1.2 * length))

main(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 0)
