#pragma once

#include "efi/uefi/base.h"

#include <utility>

// A value, or the status that says why there is none.
template <typename T>
class [[nodiscard]] result {
public:
	result(T value) : value_(std::move(value)) {}
	result(EFI_STATUS failure) : status_(failure) {}

	explicit operator bool() const { return status_ == EFI_SUCCESS; }
	EFI_STATUS error() const { return status_; }

	T &operator*() { return value_; }
	T *operator->() { return &value_; }

private:
	EFI_STATUS status_ = EFI_SUCCESS;
	T value_{};
};
