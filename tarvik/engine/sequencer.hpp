// The process-wide sequencer: the settings record and the one domain,
// created by startupSA and released by terminateSA (through the process
// state slots Settings and Domain).
#pragma once

#include "engine/seq_domain.hpp"
#include "engine/settings.hpp"

namespace tarvik {

// Null before start-up and after termination.
FFTSeqDomain *liveDomain();
SequencerSettings *liveSettings();

// Start-up: the record-length bound from maxRecordLength, the settings
// record with its start-up values and the domain (which applies them).
// Anything left from an earlier start-up is released first. Null (and
// nothing created) when an allocation fails.
FFTSeqDomain *startSequencer(int maxRecordLength);

// usablePercent as the settings record takes it: the default unless 0 < p < 100.
double acceptedUsablePercent(double usablePercent);

} // namespace tarvik
