#include "tests/support/process.h"

#include <array>
#include <csignal>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono;

process::process(const arguments &command, seconds limit) : deadline_(steady_clock::now() + limit)
{
	std::vector<char *> argv;
	for (const std::string &word : command)
		argv.push_back(const_cast<char *>(word.c_str()));
	argv.push_back(nullptr);

	std::array<int, 2> ends{};
	if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0)
		throw std::runtime_error("cannot make a channel to " + command[0]);

	pid_ = fork();
	if (pid_ < 0) throw std::runtime_error("cannot start " + command[0]);
	if (pid_ == 0) {
		prctl(PR_SET_PDEATHSIG, SIGKILL); // in case the test itself is killed
		for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
			dup2(ends[1], stream);
		execvp(argv[0], argv.data());
		perror(argv[0]);
		_exit(127);
	}
	close(ends[1]);
	channel_ = ends[0];
}

process::~process()
{
	if (pid_) {
		kill(pid_, SIGKILL);
		waitpid(pid_, nullptr, 0);
	}
	close(channel_);
}

void process::send(const std::string &text) const
{
	if (::send(channel_, text.data(), text.size(), MSG_NOSIGNAL) != std::ssize(text))
		throw std::runtime_error("the program does not listen. It said:\n" + output_);
}

bool process::read_more()
{
	const auto left = duration_cast<milliseconds>(deadline_ - steady_clock::now()).count();
	pollfd readable{channel_, POLLIN, 0};
	if (left <= 0 || poll(&readable, 1, static_cast<int>(left)) <= 0)
		throw std::runtime_error("the program has run out of time. It said:\n" + output_);

	std::array<char, 4096> piece{};
	const ssize_t size = read(channel_, piece.data(), piece.size());
	if (size > 0) output_.append(piece.data(), size);
	return size > 0;
}

std::string process::wait_for(const std::string &text)
{
	const size_t start = waited_for_;
	while (output_.find(text, start) == std::string::npos)
		if (!read_more())
			throw std::runtime_error("the program ended without '" + text + "'. It said:\n" +
			                         output_);

	waited_for_ = output_.find(text, start) + text.size();
	return output_.substr(start, waited_for_ - start);
}

int process::wait_for_exit()
{
	while (read_more()) {
	}
	int status = 0;
	waitpid(pid_, &status, 0);
	pid_ = 0;
	return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string output_of(const arguments &command)
{
	process program(command);
	if (program.wait_for_exit() != 0)
		throw std::runtime_error(command[0] + " failed:\n" + program.output());
	return program.output();
}
