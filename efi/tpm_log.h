#pragma once

// Installs a copy of the TPM event log, if there is one: the original ends with boot services.
void publish_tpm_event_log();
