// One "Add" as a whole process, for comparison with other programs making the same frames:
//   transition_add WORKDIR EFFECT WIDTH HEIGHT
// WORKDIR holds the project image files g0.orbek and g1.orbek (BMP); the nine transition
// frames of effect number EFFECT (0 ... 23) between them are written as g2.orbek ... g10.orbek.
#include "gif/GifProject.h"
#include "gif/RandomGenerator.h"
#include "gif/TransitionGenerator.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: transition_add WORKDIR EFFECT WIDTH HEIGHT\n");
        return 2;
    }
    fw::gif::GifProject project(QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/'));
    project.appendEntry(project.takeFileNumber());
    project.appendEntry(project.takeFileNumber());
    project.setGlobalSize(std::atoi(argv[3]), std::atoi(argv[4]));
    const int effect = std::atoi(argv[2]);
    fw::gif::RandomGenerator random;
    fw::gif::GenerationHooks hooks;
    hooks.effect = [effect] { return effect; };
    const fw::gif::CommandResult result = fw::gif::generateTransition(project, 0, random, hooks);
    for (const QString& error : result.errors)
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return result.added == 9 ? 0 : 1;
}
