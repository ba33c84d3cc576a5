/*
 * Draws progress on standard error, and only when standard error is a terminal. TCountBar redraws
 * a 30-character bar with a percentage and "position/count" each time the whole percentage
 * changes. TBusyBar starts a background thread that redraws a bouncing four-character block and
 * the elapsed seconds every 100 ms until its destructor sets the stop flag and joins. Both erase
 * their line with "\r\033[K" when they finish.
 */
#include "Progress.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace cli {

TCountBar::TCountBar(const QString& title) : m_title(title.toUtf8()), m_tty(isatty(fileno(stderr))) {}

TCountBar::~TCountBar()
{
    // The line is erased only if Step drew something, so a bar on a non-terminal or one never
    // stepped leaves stderr untouched.
    if (m_shown) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
}

void TCountBar::Step(int position, int count)
{
    // The product is taken in 64 bits so position*100 cannot overflow int. A count of zero or less
    // reads as 100%. Example: position 3 of count 8 gives 300/8 = 37.
    const int percent = count > 0 ? int(qint64(position) * 100 / count) : 100;
    // Redrawing only on a change of percentage limits output to at most 101 redraws. m_percent
    // starts at -1, so the first call always draws.
    if (!m_tty || percent == m_percent)
        return;
    m_percent = percent;
    m_shown = true;
    const int width = 30;
    const std::string bar(size_t(percent * width / 100), '=');
    std::fprintf(stderr, "\r%s [%-30s] %3d%% %d/%d", m_title.constData(), bar.c_str(), percent, position, count);
    std::fflush(stderr);
}

TBusyBar::TBusyBar(const QString& title) : m_title(title.toUtf8())
{
    if (!isatty(fileno(stderr)))
        return;
    m_thread = std::thread([this] {
        int tick = 0;
        const auto start = std::chrono::steady_clock::now();
        while (!m_stop.load()) {
            const int width = 24;
            // pos runs 0..39 and at bounces 0..20..0, so the block at..at+3 stays inside the 24
            // columns. Example: tick 25 gives pos 25 and at 40-25 = 15.
            const int pos = tick % (2 * (width - 4));
            const int at = pos < width - 4 ? pos : 2 * (width - 4) - pos;
            std::string bar(width, ' ');
            for (int k = 0; k < 4; ++k)
                bar[at + k] = '=';
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::fprintf(stderr, "\r%s [%s] %.0f s", m_title.constData(), bar.c_str(), s);
            std::fflush(stderr);
            ++tick;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    });
}

TBusyBar::~TBusyBar()
{
    // The thread checks the flag once per 100 ms sleep, so destruction can wait up to about that
    // long. Joining keeps the thread from using m_title after it is gone.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace cli
