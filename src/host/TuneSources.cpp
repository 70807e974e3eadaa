#include "host/TuneSources.h"

#include "host/TuneTable.h"

#include <cstring>

namespace {

// Public-domain tunes that join the collection once their melodies are checked note by note.
const char* const kAwaitingCheck[] = {"BAMBINO.MID", "SPFAIRY.MID"};

const char* const kCopyrighted[] = {
    "ASIWANDR.MID", "begin.mid",   "CHESTNUT.MID", "drum.mid",     "DRUMMER.MID",
    "FROSTY2.MID",  "frosty.mid",  "havexmas.mid", "hear.mid",     "herecomessanta2.mid",
    "HOLLYJOL.MID", "ISMKSC.MID",  "JBROCK.MID",   "letit.mid",    "LINUS2.MID",
    "ROCKAPW.MID",  "rudolph.mid", "santacom.mid", "silvbell.mid", "SLEIGHRD.MID",
    "white_xm.mid",
};

template <size_t N> bool Listed(const char* const (&list)[N], const char* file) {
    for (const char* name : list)
        if (std::strcmp(name, file) == 0)
            return true;
    return false;
}

} // namespace

TuneSource TuneSourceOf(int index) {
    if (index < 0 || index >= kTuneCount || Listed(kCopyrighted, MusicFiles[index]))
        return TuneSource::Copyrighted;
    if (Listed(kAwaitingCheck, MusicFiles[index]))
        return TuneSource::AwaitingCheck;
    return TuneSource::Shipped;
}

const char* TuneMissingNote(TuneSource source) {
    switch (source) {
    case TuneSource::Shipped:
        return "its file is missing from the data folder";
    case TuneSource::AwaitingCheck:
        return "public domain, not included until its melody is checked against a score";
    case TuneSource::Copyrighted:
        break;
    }
    return "under copyright, not included: add a MIDI file of your own";
}
