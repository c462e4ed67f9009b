#pragma once

#include <utility>

// Something of the firmware's that is given back, by GiveBack, when its owner goes out of scope.
template <typename T, auto GiveBack>
class owned {
public:
	owned() = default;
	explicit owned(T *thing) : thing_(thing) {}
	owned(owned &&other) noexcept : thing_(other.release()) {}
	owned &operator=(owned other) noexcept
	{
		std::swap(thing_, other.thing_);
		return *this;
	}
	~owned()
	{
		if (thing_) GiveBack(thing_);
	}

	explicit operator bool() const { return thing_ != nullptr; }
	T *get() const { return thing_; }
	T *operator->() const { return thing_; }

	// Makes the caller answerable for it.
	[[nodiscard]] T *release() { return std::exchange(thing_, nullptr); }

	// From here on it is never given back.
	void leave_to_kernel() { thing_ = nullptr; }

private:
	T *thing_ = nullptr;
};
