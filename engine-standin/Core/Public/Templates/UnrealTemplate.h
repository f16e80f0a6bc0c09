#pragma once

#include <utility>

// Exchanges two values.
template <typename T>
void Swap(T& A, T& B)
{
	T Temp = std::move(A);
	A = std::move(B);
	B = std::move(Temp);
}
