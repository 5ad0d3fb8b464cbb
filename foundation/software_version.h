#pragma once

// Four-part software versions "a.b.c.d": parsed from text, read for the
// running program, printed and compared. Values are shared through
// std::shared_ptr; a version is not thread-safe while it is being changed.

#include <cstdint>
#include <memory>

#include <QString>

class ISoftwareVersion {
 public:
  virtual ~ISoftwareVersion() = default;
  virtual uint16_t Major() const = 0;
  virtual uint16_t Minor() const = 0;
  virtual uint16_t Release() const = 0;
  virtual uint16_t Build() const = 0;
  virtual QString ToString() const = 0;  // "a.b.c.d", decimal
  virtual int64_t ToInt() const = 0;     // Major << 48 | Minor << 32 | Release << 16 | Build
  // -1, 0 or 1. With NullEquates, a version of 0.0.0.0 on either side
  // compares equal. An empty V2 counts as 0.0.0.0.
  virtual int CompareWith(const std::shared_ptr<ISoftwareVersion>& V2, bool NullEquates) const = 0;
  virtual void IncRelease() = 0;  // Build := 0
  virtual void IncMinor() = 0;    // Release, Build := 0
  virtual void IncMajor() = 0;    // Minor, Release, Build := 0
  virtual void SetBuild(uint32_t Value) = 0;  // keeps the low 16 bits
};

class TSoftwareVersion : public ISoftwareVersion {
 public:
  TSoftwareVersion() = default;
  TSoftwareVersion(uint16_t Major, uint16_t Minor, uint16_t Release, uint16_t Build)
      : FMajor(Major), FMinor(Minor), FRelease(Release), FBuild(Build) {}

  // Fields cut at "."; each read as a decimal number (0 when empty or not a
  // number) keeping its low 16 bits; text after a fourth point is ignored.
  static std::shared_ptr<ISoftwareVersion> FromString(const QString& aStr);
  // The version compiled into this program when aFile is the running
  // executable ("/proc/self/exe" names it too); Linux programs carry no
  // version resource, so any other file, and an empty name, gives 0.0.0.0.
  // Never throws.
  static std::shared_ptr<ISoftwareVersion> FromFile(const QString& aFile);

  uint16_t Major() const override { return FMajor; }
  uint16_t Minor() const override { return FMinor; }
  uint16_t Release() const override { return FRelease; }
  uint16_t Build() const override { return FBuild; }
  QString ToString() const override;
  int64_t ToInt() const override;
  int CompareWith(const std::shared_ptr<ISoftwareVersion>& V2, bool NullEquates) const override;
  void IncRelease() override;
  void IncMinor() override;
  void IncMajor() override;
  void SetBuild(uint32_t Value) override { FBuild = uint16_t(Value); }

 private:
  uint16_t FMajor = 0;
  uint16_t FMinor = 0;
  uint16_t FRelease = 0;
  uint16_t FBuild = 0;
};

std::shared_ptr<ISoftwareVersion> SoftwareVersionFromString(const QString& aStr);
std::shared_ptr<ISoftwareVersion> SoftwareVersionFromFile(const QString& aFile);
