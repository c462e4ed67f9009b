#pragma once

// Installs a copy of the firmware's TPM event log, which goes with boot services, if there is one.
void publish_tpm_event_log();
