#include "TevkSupportTemplates.h"

#include "TevkSupportData.h"

#include <mutex>

namespace {

struct Cache
{
    std::once_flag once[TevkSupportTemplates::Count];
    QSharedPointer<TevkSupportData> meshes[TevkSupportTemplates::Count];
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

} // namespace

const char* TevkSupportTemplates::path(Template which)
{
    switch (which) {
    case BodyPlus:
    case FootShapeless:
        return ":/Resources/SUPPORT_Body.STL";
    case BodyOctagon:
        return ":/Resources/SUPPORT_Body_Octagon.STL";
    case FootPlus:
    case FootOther:
        return ":/Resources/SUPPORT_Foot.STL";
    case FootOctagon:
        return ":/Resources/SUPPORT_Foot_Octagon.STL";
    case TouchBall:
    case JointBall:
        return ":/Resources/SUPPORT_Joint.stl";
    case Count:
        break;
    }
    return "";
}

QSharedPointer<TevkSupportData> TevkSupportTemplates::get(Template which)
{
    if (which < 0 || which >= Count)
        return {};
    Cache& c = cache();
    std::call_once(c.once[which], [&c, which] {
        auto mesh = QSharedPointer<TevkSupportData>::create();
        TevkSupportData::initDataFromStl(mesh.data(), QString::fromLatin1(path(which)));
        // Before any other thread sees it: from here on parts are linked to it on the generation
        // worker and on the GUI thread at once, which only a node that keeps no parents allows.
        mesh->makeSharedImmutable();
        c.meshes[which] = mesh;
    });
    return c.meshes[which];
}
