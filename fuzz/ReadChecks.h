// What the fuzz targets and their regression tests check of a file from outside: it either reads or is
// refused with a message, and what reads is written back and reads again to the same thing.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace camp {

class Engine;

struct ReadOutcome {
    std::string error;  // the reader's message when it refused the file; empty when it read
    std::string fault;  // empty unless the file read but its written form did not read back the same
    std::string written;  // the written form the fault is about
};

// A save file's bytes: read, written, read again and written again; the two writes are the same text.
ReadOutcome CheckSaveFile(const std::string& bytes);

// A level file's bytes as a scene, a template or a data record, read in a copy of a levels folder (so
// that the templates and records a file names are there). Every check overwrites the one file it reads.
class LevelReadCheck {
public:
    explicit LevelReadCheck(const std::filesystem::path& levels);
    ~LevelReadCheck();
    LevelReadCheck(const LevelReadCheck&) = delete;
    LevelReadCheck& operator=(const LevelReadCheck&) = delete;

    // Written back, each reads as the same (numbers to what a float keeps, rotations as rotations).
    ReadOutcome Scene(const std::string& bytes);
    ReadOutcome Template(const std::string& bytes);  // written as the level tool writes one
    // A record where a level names one: the new-game save, the objective chain, a zombie archetype.
    // The error is the first refusal.
    ReadOutcome Data(const std::string& bytes);

    const std::filesystem::path& folder() const { return root_; }  // the copies live here

private:
    std::filesystem::path root_, scenes_, parts_;
    std::unique_ptr<Engine> engine_;  // its level files keep the shipped templates between scenes
};

}  // namespace camp
