#pragma once
// Work that runs beside the window (outside programs, threads reading files) has to
// end before the program's data and windows go away, and must not leave half its
// result behind. Each piece signs on with how it is ended: cancelled where it can be,
// otherwise waited for; every way of ending is bounded by the piece's own time limit.
// The end of the program ends them all.
#include <functional>

class HintergrundAnmeldung {
public:
    // `beenden` cancels the work and returns once it has ended (bounded); it is called
    // at most once, on the thread that ends the program.
    explicit HintergrundAnmeldung(std::function<void()> beenden);
    ~HintergrundAnmeldung(); // the work ended on its own: nothing left to end
    HintergrundAnmeldung(const HintergrundAnmeldung &) = delete;
    HintergrundAnmeldung &operator=(const HintergrundAnmeldung &) = delete;

private:
    int m_nummer;
};

// Ends every piece still signed on, the newest first. Returns when all have ended.
void HintergrundarbeitBeenden();
// Tests: pieces still signed on.
int LaufendeHintergrundarbeitenForTesting();
