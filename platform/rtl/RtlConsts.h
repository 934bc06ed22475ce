// The runtime's own message texts, shared by every layer that raises the
// runtime's exception kinds.
#pragma once

inline constexpr char SListIndexError[] = "Índice da lista fora dos limites (%d)";
inline constexpr char SListCapacityError[] = "Capacidade da lista fora dos limites (%d)";
inline constexpr char SDivByZero[] = "Divisão por zero";
inline constexpr char SZeroDivide[] = "Divisão de ponto flutuante por zero";
inline constexpr char SInvalidOp[] = "Operação de ponto flutuante inválida";
inline constexpr char SOverflow[] = "Estouro de ponto flutuante";
inline constexpr char SIntOverflow[] = "Estouro de inteiro";
inline constexpr char SInvalidInteger[] = "'%s' não é um valor inteiro válido";
inline constexpr char SInvalidFloat[] = "'%s' não é um valor de ponto flutuante válido";
