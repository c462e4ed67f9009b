#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

using arguments = std::vector<std::string>;

// Another program, with both its outputs read as one. Waiting past its deadline throws, and it is
// killed, by its process id, when its owner goes.
class process {
public:
	explicit process(const arguments &command,
	                 std::chrono::seconds limit = std::chrono::seconds(240));
	process(const process &) = delete;
	~process();

	void send(const std::string &text) const;

	// Returns what it has said since the last wait, up to the end of the text.
	std::string wait_for(const std::string &text);

	// Returns its exit status.
	int wait_for_exit();

	const std::string &output() const { return output_; }

private:
	bool read_more();

	pid_t pid_ = 0;
	int channel_ = -1;
	std::chrono::steady_clock::time_point deadline_;
	std::string output_;
	size_t waited_for_ = 0;
};

// Runs a program that must succeed, and returns its output.
std::string output_of(const arguments &command);
