// What Run's checks are asking the file system at this moment, so that
// checks too slow can name what did not answer: the checks' thread notes
// each question before it asks and clears it once answered; the window's
// thread reads it at the limit. Portable: no platform header, so it is
// unit-tested natively.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace launch {

struct Question {
    enum class About : std::uint8_t {
        Nothing,    // no question under way
        Image,      // the image: whether it is a file, its first bytes, its short name
        Ps2client,  // whether a folder holds ps2client.exe
        Emulator,   // whether a folder holds korvane.elf
    } about = About::Nothing;
    std::string path;  // the image, or the folder looked in
    bool operator==(const Question&) const = default;
};

// One thread asks, any other may read. Each question is kept until the end,
// so that a reader never copies one freed under it; Run's checks ask a
// handful, once.
class Asking {
public:
    Asking() = default;
    Asking(const Asking&) = delete;
    Asking& operator=(const Asking&) = delete;
    ~Asking() {
        for (const Node* node = asked_; node;) {
            const Node* older = node->older;
            delete node;
            node = older;
        }
    }

    // On the asking thread.
    void Ask(Question question) {
        asked_ = new Node{std::move(question), asked_};
        now_.store(asked_, std::memory_order_release);
    }
    void Answered() { now_.store(nullptr, std::memory_order_release); }

    // The question under way, from any thread.
    Question Now() const {
        const Node* now = now_.load(std::memory_order_acquire);
        return now ? now->question : Question{};
    }

private:
    struct Node {
        const Question question;
        const Node* const older;
    };
    const Node* asked_ = nullptr;  // newest first; the asking thread's alone
    std::atomic<const Node*> now_{nullptr};
};

// A question noted while it is asked; nothing where no one keeps track.
class Asked {
public:
    Asked(Asking* asking, Question::About about, std::string_view path) : asking_(asking) {
        if (asking_) asking_->Ask({about, std::string(path)});
    }
    ~Asked() {
        if (asking_) asking_->Answered();
    }
    Asked(const Asked&) = delete;
    Asked& operator=(const Asked&) = delete;

private:
    Asking* const asking_;
};

}  // namespace launch
