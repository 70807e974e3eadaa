// Where each tune of the menu comes from, so that the configuration sheet can say why an entry
// is greyed. Constant data; read from anywhere at any time.
#pragma once

enum class TuneSource {
    Shipped,       // the collection bakes this file from a public-domain melody
    AwaitingCheck, // public domain, but its melody is not yet checked against a printed score
    Copyrighted,   // still under copyright: only a file of the user's own can play
};

// The source of tune 0..57 (Copyrighted for any other index).
TuneSource TuneSourceOf(int index);

// A short note for a tune whose file is missing, to show beside its greyed menu entry.
const char* TuneMissingNote(TuneSource source);
