# shellcheck shell=bash
# What the scripts share. They source this file.

# Ends the script with one line that says what is wrong.
refuse() {
	echo "error: $*" >&2
	exit 1
}

require_apt() {
	command -v apt-get >/dev/null || refuse "set-up needs Debian 12, and this machine has no apt-get"
}
