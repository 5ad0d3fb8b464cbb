#pragma once

// A book that cannot be converted, written or put in place. The message is
// the line the user reads among the results: it names the book and says
// why, and what became of the source when that is worth telling.

#include <stdexcept>

#include <QString>

class EBookError : public std::runtime_error {
 public:
  explicit EBookError(const QString& Message) : std::runtime_error(Message.toStdString()) {}
};

// Throws EBookError with Message.
[[noreturn]] inline void Fail(const QString& Message) { throw EBookError(Message); }
