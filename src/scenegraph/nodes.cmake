# Node classes that live in the folders of their own subsystems but are compiled into
# tevk_scenegraph: the node visitor has an apply for each of them and forwards each to the apply
# of its base class, so it needs their full classes, and they in turn derive from the scene graph
# classes. Included by the top-level CMakeLists.txt before any subdirectory, so that each folder's
# own library leaves these files out.
set(TEVK_SCENEGRAPH_NODE_SOURCES
    ${CMAKE_SOURCE_DIR}/src/mesh/HalfEdge.h
    ${CMAKE_SOURCE_DIR}/src/mesh/TevkModelData.h
    ${CMAKE_SOURCE_DIR}/src/mesh/TevkModelData.cpp
    ${CMAKE_SOURCE_DIR}/src/mesh/TevkModelInstance.h
    ${CMAKE_SOURCE_DIR}/src/mesh/TevkModelInstance.cpp
    ${CMAKE_SOURCE_DIR}/src/supports/TevkSupportInstance.h
    ${CMAKE_SOURCE_DIR}/src/supports/TevkSupportInstance.cpp
    ${CMAKE_SOURCE_DIR}/src/supports/TevkTouchSupportInstance.h
    ${CMAKE_SOURCE_DIR}/src/supports/TevkTouchSupportInstance.cpp
    ${CMAKE_SOURCE_DIR}/src/supports/TevkSupportJoint.h
    ${CMAKE_SOURCE_DIR}/src/supports/TevkSupportJoint.cpp
    ${CMAKE_SOURCE_DIR}/src/supports/TevkSupportHead.h
    ${CMAKE_SOURCE_DIR}/src/supports/TevkSupportHead.cpp
    ${CMAKE_SOURCE_DIR}/src/supports/TevkSupportBody.h
    ${CMAKE_SOURCE_DIR}/src/supports/TevkSupportBody.cpp
    ${CMAKE_SOURCE_DIR}/src/supports/TevkSupportFoot.h
    ${CMAKE_SOURCE_DIR}/src/supports/TevkSupportFoot.cpp
    ${CMAKE_SOURCE_DIR}/src/supports/TevkSupportBase.h
    ${CMAKE_SOURCE_DIR}/src/supports/TevkSupportBase.cpp
    ${CMAKE_SOURCE_DIR}/src/supports/TevkSupportData.h
    ${CMAKE_SOURCE_DIR}/src/supports/TevkSupportData.cpp
    ${CMAKE_SOURCE_DIR}/src/supports/TevkGeneratePickColorFunctor.h
    ${CMAKE_SOURCE_DIR}/src/supports/TevkGeneratePickColorFunctor.cpp
    ${CMAKE_SOURCE_DIR}/src/view/TevkTrackBall.h
    ${CMAKE_SOURCE_DIR}/src/view/TevkTrackBall.cpp
    ${CMAKE_SOURCE_DIR}/src/view/TevkBillBoard.h
    ${CMAKE_SOURCE_DIR}/src/view/TevkBillBoard.cpp
    ${CMAKE_SOURCE_DIR}/src/geometry/TevkMatrixd.h
    ${CMAKE_SOURCE_DIR}/src/geometry/TevkMatrixd.cpp)
set_property(GLOBAL APPEND PROPERTY TEVK_FOREIGN_SOURCES ${TEVK_SCENEGRAPH_NODE_SOURCES})
