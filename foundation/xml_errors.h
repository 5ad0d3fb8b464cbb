#pragma once

#include <stdexcept>

#include <QString>

// Errors of the XML layer. The message is kept as a QString so that names
// outside ASCII survive; what() gives it in UTF-8.
class EXmlError : public std::runtime_error {
 public:
  explicit EXmlError(const QString& aMessage)
      : std::runtime_error(aMessage.toStdString()), FMessage(aMessage) {}
  const QString& Message() const { return FMessage; }

 private:
  QString FMessage;
};

// A text that does not convert to the number, date or bytes asked for.
class EXmlConvertError : public EXmlError {
 public:
  using EXmlError::EXmlError;
};

// An index outside a list.
class EXmlListError : public EXmlError {
 public:
  using EXmlError::EXmlError;
};
