#include "platform/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/physics/PointerMap.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace camp {

namespace {

std::vector<PhysicsWorld*>& Worlds() {
    static std::vector<PhysicsWorld*> worlds;
    return worlds;
}

// The layer matrix is shared by every world; worlds re-filter when its version moves.
std::array<std::uint32_t, 32>& LayerMasks() {
    static std::array<std::uint32_t, 32> masks = [] {
        std::array<std::uint32_t, 32> m;
        m.fill(AllLayers);
        return m;
    }();
    return masks;
}
std::uint32_t gLayerVersion = 1;
vec3 gGravity{0, -9.81f, 0};

btVector3 Bt(vec3 v) {
    return {v.x, v.y, v.z};
}
btQuaternion Bt(quat q) {
    return {q.x, q.y, q.z, q.w};
}
vec3 Glm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
quat Glm(const btQuaternion& q) {
    return quat(q.w(), q.x(), q.y(), q.z());
}
int Group(int layer) {
    return static_cast<int>(1u << layer);
}
int Mask(int layer) {
    return static_cast<int>(LayerMasks()[layer]);
}

// Changes whenever this transform or one above it is moved, scaled or re-parented.
std::uint64_t PoseKey(const Transform* t) {
    return t->worldVersion();
}

glm::mat4 LocalMatrix(const Transform& t) {
    return glm::translate(glm::mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
           glm::scale(glm::mat4(1), t.localScale());
}

enum ObjectKind { kStatic = 1, kBody = 2, kTrigger = 3 };

struct Pose {
    vec3 position{0, 0, 0};
    quat rotation{1, 0, 0, 0};
    bool operator==(const Pose&) const = default;
    btTransform Bullet() const { return btTransform(Bt(rotation), Bt(position)); }
};

struct BodyEntry;

struct ColliderEntry {
    // What syncing a moved collider reads lies in the first two cache lines; what only parts, triggers
    // and resting scenery use is behind.
    Collider* collider = nullptr;
    std::uint64_t seq = 0;
    BodyEntry* body = nullptr;  // null: static geometry
    std::unique_ptr<btCollisionObject>
        object;  // static geometry and triggers; triggers stay out of the world
    ColliderEntry* sameObject = nullptr;  // the next collider of the same object, if any
    bool trigger = false;
    bool dirty = true;  // shape or role to (re)build
    bool inWorld = false;
    bool due = false;                // listed for the next sync
    // Scenery moved by code while nothing that could touch it is near rests: Bullet keeps it where it
    // was when it came to rest (its object's origin then is `filed`), and its moves are only followed
    // until it wanders kDrift away. Anything that comes near wakes it first (see Impl).
    bool resting = false;
    int layer = 0;
    float reach = 0;  // how far its shape reaches from its object's origin, turned any way
    std::uint64_t poseKey = 0;
    std::uint64_t parentingSeen = 0;  // Transform::parentingVersion() when its body was last looked for
    ColliderShape shape;
    vec3 center{0, 0, 0};
    vec3 scale{1, 1, 1};
    std::unique_ptr<btCollisionShape> btShape;
    Pose local;  // body parts: pose in the body's frame
    std::vector<std::pair<std::uint64_t, Collider*>> overlaps;  // triggers: what overlapped at the last step
    vec3 filed{0, 0, 0};
    std::int64_t cell = 0;    // its cell in the resting grid
    std::uint32_t slot = 0;   // its place in that cell's list
};

struct BodyEntry {
    struct Settings {
        float mass = 1;
        bool gravity = true, kinematic = false, fx = false, fy = false, fz = false;
        float friction = 0.5f, rollingFriction = 0;
        bool canSleep = false;
        bool operator==(const Settings&) const = default;
        bool sleeps() const { return canSleep && !kinematic; }
    };
    PhysicsBody* body = nullptr;
    std::uint64_t seq = 0;
    bool dirty = true;
    bool partsMoved = false;
    Settings settings;
    int layer = 0;
    std::uint32_t partLayers = 0;  // every part's layer bit, to skip rays early
    std::uint64_t poseKey = 0;
    std::vector<ColliderEntry*> parts;  // compound child i is parts[i]
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;  // a body without colliders still falls
    std::unique_ptr<btRigidBody> rigid;
};

BodyEntry::Settings SettingsOf(const PhysicsBody& b) {
    return {b.mass,           b.useGravity,      b.isKinematic, b.freezeRotationX, b.freezeRotationY,
            b.freezeRotationZ, b.friction,        b.rollingFriction, b.canSleep};
}

std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& s, vec3 scale) {
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            vec3 half = glm::max(glm::abs(s.size) * scale * 0.5f, vec3(1e-3f));
            auto box = std::make_unique<btBoxShape>(Bt(half));
            // Bullet keeps its margin inside the box; thin boxes need a thinner one.
            box->setMargin(std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
            return box;
        }
        case ColliderShape::Kind::Sphere:
            return std::make_unique<btSphereShape>(
                std::max(std::abs(s.radius) * std::max({scale.x, scale.y, scale.z}), 1e-3f));
        case ColliderShape::Kind::Capsule: {
            int axis = std::clamp(s.axis, 0, 2);
            float across = 0;
            for (int i = 0; i < 3; ++i)
                if (i != axis) across = std::max(across, scale[i]);
            float r = std::max(std::abs(s.radius) * across, 1e-3f);
            float between = std::max(std::abs(s.height) * scale[axis] - 2 * r, 0.0f);
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, between);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, between);
            return std::make_unique<btCapsuleShape>(r, between);
        }
    }
    return nullptr;
}

// Where the segment from `o` along the unit direction `d`, `length` long, first enters the box [lo, hi];
// false if it misses the box.
bool EntryAlong(vec3 o, vec3 d, float length, vec3 lo, vec3 hi, float& entry) {
    float t0 = 0, t1 = length;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        float a = (lo[i] - o[i]) / d[i], b = (hi[i] - o[i]) / d[i];
        if (std::isnan(a) || std::isnan(b)) continue;  // an endless box: no bound on this axis
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    entry = t0;
    return true;
}

// Whether `p` lies inside the collider, so rays that start there can pass it by.
bool Contains(const ColliderEntry& e, const btTransform& frame, vec3 p) {
    vec3 l = Glm(frame.invXform(Bt(p)));
    const btCollisionShape* s = e.btShape.get();
    if (auto* box = dynamic_cast<const btBoxShape*>(s)) {
        vec3 h = Glm(box->getHalfExtentsWithMargin());
        return std::abs(l.x) < h.x && std::abs(l.y) < h.y && std::abs(l.z) < h.z;
    }
    if (auto* capsule = dynamic_cast<const btCapsuleShape*>(s)) {
        int axis = capsule->getUpAxis();
        float half = capsule->getHalfHeight();
        vec3 q = l;
        q[axis] -= std::clamp(l[axis], -half, half);
        return glm::dot(q, q) < capsule->getRadius() * capsule->getRadius();
    }
    if (auto* sphere = dynamic_cast<const btSphereShape*>(s))
        return glm::dot(l, l) < sphere->getRadius() * sphere->getRadius();
    return false;
}

// Layers as the matrix says; and a pair needs a side that physics pushes. Scenery against scenery (a
// zombie moved by code against the ground) or a kinematic body against scenery or another kinematic body
// (a door's planks against its posts) makes no pair at all: neither side would move for the contact.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
            !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
            return false;
        auto pushed = [](const btBroadphaseProxy* p) {
            auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
            return o->getUserIndex() == kBody && !o->isStaticOrKinematicObject();
        };
        return pushed(a) || pushed(b);
    }
};

// Scenery moved by code (a walking zombie) pairs with nothing but what physics pushes, and those are
// few. Bullet would file every moved box among the moving ones and test it against its whole
// neighbourhood, a crowd against itself, before the pair filter threw each pair away; here a moved
// scenery box stays among the fixed ones and is tested against the moving set alone. Everything else
// (bodies, kinematic bodies) is filed as Bullet files it.
class SceneryBroadphase : public btDbvtBroadphase {
public:
    void setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override {
        auto* proxy = static_cast<btDbvtProxy*>(absproxy);
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object->getUserIndex() != kStatic) {
            btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
            return;
        }
        ATTRIBUTE_ALIGNED16(btDbvtVolume) aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
        bool refiled = false;
        if (proxy->stage != STAGECOUNT) {  // just added, still among the moving: file it with the fixed
            Unlink(proxy, m_stageRoots[proxy->stage]);
            m_sets[0].remove(proxy->leaf);
            proxy->leaf = m_sets[1].insert(aabb, proxy);
            proxy->stage = STAGECOUNT;
            Link(proxy, m_stageRoots[STAGECOUNT]);
            refiled = true;
        } else if (Intersect(proxy->leaf->volume, aabb)) {
            // Moving: the same room ahead as Bullet gives a moving box, so a walker is refiled every few
            // steps rather than every step.
            const btVector3 delta = aabbMin - proxy->m_aabbMin;
            btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction);
            if (delta[0] < 0) velocity[0] = -velocity[0];
            if (delta[1] < 0) velocity[1] = -velocity[1];
            if (delta[2] < 0) velocity[2] = -velocity[2];
            refiled = m_sets[1].update(proxy->leaf, aabb, velocity, gDbvtMargin);
        } else {  // teleported
            m_sets[1].update(proxy->leaf, aabb);
            refiled = true;
        }
        proxy->m_aabbMin = aabbMin;
        proxy->m_aabbMax = aabbMax;
        if (!refiled) return;
        m_needcleanup = true;
        Pairer pairer{this};
        m_sets[0].collideTTpersistentStack(m_sets[0].m_root, proxy->leaf, pairer);
    }

private:
    // Offers a pair to the cache (whose filter decides), the lower id first as Bullet's own pairing does.
    struct Pairer : btDbvt::ICollide {
        explicit Pairer(SceneryBroadphase* b) : broadphase(b) {}
        SceneryBroadphase* broadphase;
        void Process(const btDbvtNode* na, const btDbvtNode* nb) override {
            if (na == nb) return;
            auto* pa = static_cast<btDbvtProxy*>(na->data);
            auto* pb = static_cast<btDbvtProxy*>(nb->data);
            if (pa->m_uniqueId > pb->m_uniqueId) std::swap(pa, pb);
            broadphase->m_paircache->addOverlappingPair(pa, pb);
            ++broadphase->m_newpairs;
        }
    };
    static void Link(btDbvtProxy* item, btDbvtProxy*& list) {
        item->links[0] = nullptr;
        item->links[1] = list;
        if (list) list->links[0] = item;
        list = item;
    }
    static void Unlink(btDbvtProxy* item, btDbvtProxy*& list) {
        if (item->links[0])
            item->links[0]->links[1] = item->links[1];
        else
            list = item->links[1];
        if (item->links[1]) item->links[1]->links[0] = item->links[0];
    }
};

}  // namespace

struct PhysicsWorld::Impl {
    Impl() {
        world.getPairCache()->setOverlapFilterCallback(&pairFilter);
        // Bodies never sleep, so the step refreshes their boxes; scenery moved by code gets its box
        // refreshed by the sync that sees the move, so the step leaves the rest alone.
        world.setForceUpdateAllAabbs(false);
        // A moving box is filed with room ahead in the direction it moves, so a walker crossing a crowd
        // is refiled (and checked against its neighbours) every few steps instead of every step.
        broadphase.setVelocityPrediction(1);
        // A body that may sleep does so after lying still this long (Bullet's own default is 2 s); only
        // such bodies read it, the rest never sleep.
        gDeactivationTime = 0.5f;
    }

    PairFilter pairFilter;  // before the world: it must outlive the world's pair cache
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    SceneryBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    Scene* scene = nullptr;
    std::unordered_map<const Collider*, std::unique_ptr<ColliderEntry>> colliders;
    std::vector<ColliderEntry*> fresh;  // enlisted since the last sync
    // Each watched transform's colliders, chained through sameObject.
    // Each watched transform's first collider. A sync looks up every transform that moved, a horde's
    // worth each frame: a flat table costs one cache miss a lookup, and can be asked for ahead.
    PointerMap<ColliderEntry*> byTransform;
    std::vector<ColliderEntry*> colliderOrder;  // by seq
    // Kept from one nearest-hit ray to the next, so a ray costs no allocation: the objects whose boxes
    // it crosses, and where it enters each box with the object's place in the first list.
    std::vector<btCollisionObject*> rayCrossed;
    std::vector<std::pair<float, std::size_t>> rayEntries;
    // The triggers among them, by seq: every entry marked a trigger is here (gathered again by each full
    // sync, which is where the mark changes), so a step need not walk the whole scenery to find them.
    std::vector<ColliderEntry*> triggerOrder;
    std::unordered_map<const PhysicsBody*, std::unique_ptr<BodyEntry>> bodies;
    std::vector<BodyEntry*> bodyOrder;
    std::unordered_map<const GameObject*, BodyEntry*> bodyByObject;
    // One bit per body object, by its address: most objects a walk up from a collider meets hold no body,
    // and this says so without a lookup.
    std::uint64_t bodyObjectBits = 0;
    static std::uint64_t ObjectBit(const GameObject* o) {
        return std::uint64_t{1} << ((reinterpret_cast<std::uintptr_t>(o) >> 4) & 63);
    }
    void BodyObjectsChanged() {
        bodyObjectBits = 0;
        for (auto& [object, body] : bodyByObject) bodyObjectBits |= ObjectBit(object);
    }
    // Everything that points back at this world, so it can be told when the world goes.
    std::unordered_set<Collider*> knownColliders;
    std::unordered_set<PhysicsBody*> knownBodies;
    std::uint64_t nextSeq = 1;
    bool reassign = true;  // the set of bodies changed: every collider looks for its body again
    std::uint32_t layerVersion = 0;
    struct Exit {
        Collider* trigger;
        Collider* other;
    };
    std::vector<Exit> pendingExits;

    ~Impl() {
        // Scenery is not in Bullet's list of objects (see below): the world would not find it to clean up.
        while (!listed.empty()) RemoveFromWorld(*listed.back());
    }

    // ---- Bullet's list of objects ----
    // Bullet walks its whole list of collision objects several times a step (kinematic states, boxes to
    // refresh, islands), reading and writing every object, and has nothing to do for scenery in any of
    // those walks: it never refreshes a sleeping object's box, and islands are made of bodies. So
    // scenery stays out of that list and lives in the broadphase alone, where rays, contact tests and
    // pairs find it; those walks then cost nothing per collider, however many the scene holds.
    //
    // Islands are numbered and bodies' boxes refreshed in the list's order, so the bodies in it keep the
    // order Bullet's own adds and swap-removes would give them in a list that held the scenery too:
    // `listed` is that full list (an object's slot in it is its user index 2).
    std::vector<btCollisionObject*> listed;

    void SwapListed(int a, int b) {
        if (a == b) return;
        btCollisionObjectArray& objects = world.getCollisionObjectArray();
        std::swap(objects[a], objects[b]);
        objects[a]->setWorldArrayIndex(a);
        objects[b]->setWorldArrayIndex(b);
    }
    void AddToWorld(btCollisionObject& o, int group, int mask) {
        o.setUserIndex2(static_cast<int>(listed.size()));
        listed.push_back(&o);
        if (auto* r = btRigidBody::upcast(&o)) {
            world.addRigidBody(r, group, mask);
            return;
        }
        world.addCollisionObject(&o, group, mask);
        world.getCollisionObjectArray().pop_back();  // in the broadphase only
        o.setWorldArrayIndex(-1);
    }
    void RemoveFromWorld(btCollisionObject& o) {
        int slot = o.getUserIndex2();
        btCollisionObject* last = listed.back();
        listed[slot] = last;
        last->setUserIndex2(slot);
        listed.pop_back();
        btCollisionObjectArray& objects = world.getCollisionObjectArray();
        if (auto* r = btRigidBody::upcast(&o)) {
            for (int i = o.getWorldArrayIndex(); i + 1 < objects.size(); ++i) SwapListed(i, i + 1);
            world.removeRigidBody(r);
        } else {
            o.setWorldArrayIndex(objects.size());  // Bullet takes it off the end of its list
            objects.push_back(&o);
            world.removeCollisionObject(&o);
        }
        // The last object took its slot; a body that did moves up among the bodies to where it now stands.
        if (last == &o || !btRigidBody::upcast(last)) return;
        int to = 0;
        for (int i = 0; i + 1 < objects.size(); ++i)
            if (objects[i]->getUserIndex2() < slot) ++to;
        for (int i = objects.size() - 1; i > to; --i) SwapListed(i, i - 1);
    }

    void TakeOutOfWorld(ColliderEntry& e) {
        if (e.resting) Unfile(e);
        if (e.inWorld) RemoveFromWorld(*e.object);
        e.inWorld = false;
    }

    // ---- Resting scenery ----
    // A walking crowd far from the survivor would have every box updated and re-filed in Bullet every
    // step for nothing: what can meet scenery is a body that physics pushes (or a trigger riding on a
    // body), and a ray. So scenery moved by code rests while no such body is near: Bullet keeps it
    // where it came to rest, and the sync only checks that it has not wandered more than kDrift from
    // there. It wakes (is brought up to date in Bullet) before anything could meet it: when it wanders
    // farther, when a body that collides with its layer comes within reach of where Bullet has it, when
    // a ray on its layer passes within reach, or when anything else about it changes.
    static constexpr float kDrift = 2;       // how far a resting collider may wander from where it is filed
    static constexpr float kCell = 8;        // the resting grid's cells, across x and z
    static constexpr float kReachSlack = 0.1f;  // Bullet's margins and contact threshold, and some room

    // Something that could meet resting scenery: a body physics pushes, or a trigger riding on a body.
    struct Toucher {
        vec3 centre;
        float radius;          // nothing of it (nor its box in Bullet) reaches farther within a step
        std::uint32_t layers;  // the collider layers it meets
    };
    std::vector<Toucher> touchers;
    std::uint32_t movedLayers = 0;  // the layers scenery has been moved on: only they can rest
    std::unordered_map<std::int64_t, std::vector<ColliderEntry*>> restingCells;
    size_t restingCount = 0;
    float restingReach = 0;                   // the largest reach among resting colliders
    std::array<int, 32> restingPerLayer{};    // resting colliders on each layer

    static bool Settled(vec3 p) { return std::abs(p.x) < 1e6f && std::abs(p.z) < 1e6f && std::abs(p.y) < 1e6f; }
    static int CellOf(float v) { return static_cast<int>(std::floor(v / kCell)); }
    static std::int64_t CellKey(int x, int z) {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
                                         static_cast<std::uint32_t>(z));
    }
    std::uint32_t restingLayers = 0;          // the layers with any resting collider
    std::uint32_t RestingLayers() const { return restingLayers; }

    void File(ColliderEntry& e, vec3 origin) {
        e.filed = origin;
        e.cell = CellKey(CellOf(origin.x), CellOf(origin.z));
        auto& list = restingCells[e.cell];
        e.slot = static_cast<std::uint32_t>(list.size());
        list.push_back(&e);
        e.resting = true;
        ++restingCount;
        if (restingPerLayer[e.layer]++ == 0) restingLayers |= 1u << e.layer;
        restingReach = std::max(restingReach, e.reach);
    }
    // Out of the grid; Bullet still has it where it was filed, so its next sync brings it up to date.
    void Unfile(ColliderEntry& e) {
        auto it = restingCells.find(e.cell);
        auto& list = it->second;
        list[e.slot] = list.back();
        list[e.slot]->slot = e.slot;
        list.pop_back();
        if (list.empty()) restingCells.erase(it);
        e.resting = false;
        e.poseKey = ~std::uint64_t{0};  // never a transform's version: the next sync takes it as moved
        if (--restingPerLayer[e.layer] == 0) restingLayers &= ~(1u << e.layer);
        if (--restingCount == 0) restingReach = 0;
    }
    // Brings resting colliders into Bullet again, in enlistment order.
    void Wake(std::vector<ColliderEntry*>& woken) {
        std::sort(woken.begin(), woken.end(),
                  [](const ColliderEntry* a, const ColliderEntry* b) { return a->seq < b->seq; });
        for (ColliderEntry* e : woken) {
            Unfile(*e);
            SyncCollider(*e, false);
        }
        woken.clear();
    }
    // Calls `visit` for every resting collider filed in a cell that the box [lo, hi] (x and z) touches;
    // a box that is not a box (a body gone to infinity, say) visits every one.
    template <class Visit>
    void VisitResting(vec3 lo, vec3 hi, Visit visit) {
        bool box = std::isfinite(lo.x) && std::isfinite(lo.z) && std::isfinite(hi.x) && std::isfinite(hi.z);
        int x0 = box ? CellOf(std::max(lo.x, -1e6f)) : 0, x1 = box ? CellOf(std::min(hi.x, 1e6f)) : 0;
        int z0 = box ? CellOf(std::max(lo.z, -1e6f)) : 0, z1 = box ? CellOf(std::min(hi.z, 1e6f)) : 0;
        if (!box || static_cast<double>(x1 - x0 + 1) * (z1 - z0 + 1) > static_cast<double>(restingCells.size())) {
            for (auto& [key, list] : restingCells)
                for (ColliderEntry* e : list) visit(*e);
            return;
        }
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z)
                if (auto it = restingCells.find(CellKey(x, z)); it != restingCells.end())
                    for (ColliderEntry* e : it->second) visit(*e);
    }

    // The layers a body or trigger on `layer` meets, by the matrix both ways.
    std::array<std::uint32_t, 32> metBy{};  // by layer, for the matrix of metByVersion
    std::uint32_t metByVersion = 0;
    std::uint32_t LayersMetBy(int layer) {
        if (metByVersion != gLayerVersion) {
            metByVersion = gLayerVersion;
            for (int a = 0; a < 32; ++a) {
                metBy[a] = 0;
                for (int l = 0; l < 32; ++l)
                    if ((LayerMasks()[a] >> l & 1u) && (LayerMasks()[l] >> a & 1u)) metBy[a] |= 1u << l;
            }
        }
        return metBy[layer];
    }
    // After the bodies are synced: what could meet scenery during the coming step.
    void GatherTouchers() {
        touchers.clear();
        if (!movedLayers) return;
        // How far a body may get within the coming step, beyond its box: Bullet files a moving body's box
        // with room ahead as big as the box (so twice the box below), and the step moves it on.
        auto room = [](vec3 velocity) {
            float speed = glm::length(velocity);
            return 1 + 0.1f * (std::isfinite(speed) ? speed : 1e6f);
        };
        for (BodyEntry* b : bodyOrder) {
            if (b->settings.kinematic || b->parts.empty() || !b->rigid || !b->rigid->isInWorld()) continue;
            std::uint32_t layers = LayersMetBy(b->layer) & movedLayers;
            if (!layers) continue;
            btVector3 lo, hi;
            b->rigid->getAabb(lo, hi);
            vec3 origin = Glm(b->rigid->getWorldTransform().getOrigin());
            vec3 middle = (Glm(lo) + Glm(hi)) * 0.5f;
            float radius = glm::distance(origin, middle) + glm::distance(Glm(lo), Glm(hi)) * 0.5f;
            float ahead = std::max(room(b->body->velocity_), room(Glm(b->rigid->getLinearVelocity())));
            touchers.push_back({origin, 2 * radius + ahead, layers});
        }
        for (ColliderEntry* t : triggerOrder) {
            if (!t->trigger || !t->body || !t->object) continue;
            std::uint32_t layers = LayersMetBy(t->layer) & movedLayers;
            if (!layers) continue;
            vec3 origin = Glm(t->object->getWorldTransform().getOrigin());
            touchers.push_back({origin, 2 * t->reach + room(t->body->body->velocity_), layers});
        }
    }
    // Scenery just brought up to date in Bullet, with what deciding whether it may rest asks of it, taken
    // while its entry and transform were at hand: most of a horde's walkers are near the survivor and
    // stay awake, and they are not read again for it.
    struct Settling {
        ColliderEntry* entry;
        vec3 origin;
        float reach;
        int layer;
    };
    bool NearToucher(const Settling& s) const {
        for (const Toucher& t : touchers) {
            if (!(t.layers >> s.layer & 1u)) continue;
            float r = t.radius + s.reach + kDrift;
            vec3 d = s.origin - t.centre;
            if (!(glm::dot(d, d) > r * r)) return true;
        }
        return false;
    }
    // Wakes what rests near a toucher, then lets the scenery just brought up to date rest if none is near.
    void SettleResting(std::vector<Settling>& settled) {
        std::vector<ColliderEntry*> woken;
        if (restingCount) {
            std::uint32_t layers = RestingLayers();
            for (const Toucher& t : touchers) {
                if (!(t.layers & layers)) continue;
                float r = t.radius + restingReach + kDrift;
                VisitResting(t.centre - vec3(r), t.centre + vec3(r), [&](ColliderEntry& e) {
                    if ((t.layers >> e.layer & 1u) && std::find(woken.begin(), woken.end(), &e) == woken.end()) {
                        float near = t.radius + e.reach + kDrift;
                        vec3 d = e.filed - t.centre;
                        if (!(glm::dot(d, d) > near * near)) woken.push_back(&e);
                    }
                });
            }
            Wake(woken);
        }
        for (const Settling& s : settled) {
            if (!Settled(s.origin) || NearToucher(s)) continue;
            ColliderEntry* e = s.entry;
            if (e->resting || e->body || e->trigger || !e->inWorld || !e->object) continue;
            File(*e, s.origin);
        }
        settled.clear();
    }
    // Before a ray on a resting layer: wakes what rests within reach of it.
    void WakeAlong(vec3 origin, vec3 dir, float length, std::uint32_t mask) {
        if (!restingCount || !(mask & RestingLayers())) return;
        std::vector<ColliderEntry*> woken;
        auto test = [&](ColliderEntry& e) {
            if (!(mask >> e.layer & 1u)) return;
            vec3 d = e.filed - origin;
            float along = std::clamp(glm::dot(d, dir), 0.0f, length);
            vec3 off = d - dir * along;
            float near = e.reach + kDrift;
            if (!(glm::dot(off, off) > near * near)) woken.push_back(&e);
        };
        vec3 end = origin + dir * length;
        if (!std::isfinite(length) || !Settled(origin) || !Settled(end)) {
            for (auto& [key, list] : restingCells)
                for (ColliderEntry* e : list)
                    if (mask >> e->layer & 1u) woken.push_back(e);
        } else {
            float r = restingReach + kDrift;
            VisitResting(glm::min(origin, end) - vec3(r), glm::max(origin, end) + vec3(r), test);
        }
        Wake(woken);
    }
    void TakeOutOfWorld(BodyEntry& b) {
        if (b.rigid && b.rigid->isInWorld()) RemoveFromWorld(*b.rigid);
    }

    // Leaves its body (which rebuilds without it) or the world; the entry stays enlisted.
    void Detach(ColliderEntry& e) {
        if (e.body && !e.trigger) {
            TakeOutOfWorld(*e.body);
            e.body->dirty = true;
            std::erase(e.body->parts, &e);
        }
        TakeOutOfWorld(e);
        e.object.reset();
        e.dirty = true;
    }

    // Ends every overlap of `c`, queueing exits for the next report.
    void EndOverlaps(ColliderEntry& e) {
        if (e.trigger)
            for (auto& [seq, other] : e.overlaps) pendingExits.push_back({e.collider, other});
        e.overlaps.clear();
        for (ColliderEntry* t : triggerOrder) {
            if (!t->trigger) continue;
            auto it = std::find_if(t->overlaps.begin(), t->overlaps.end(),
                                   [&](auto& o) { return o.second == e.collider; });
            if (it == t->overlaps.end()) continue;
            t->overlaps.erase(it);
            pendingExits.push_back({t->collider, e.collider});
        }
    }

    BodyEntry* FindBody(const Transform& t) const {
        for (const Transform* p = &t; p; p = p->parent())
            if (bodyObjectBits & ObjectBit(&p->gameObject()))
                if (auto it = bodyByObject.find(&p->gameObject()); it != bodyByObject.end()) return it->second;
        return nullptr;
    }

    static Pose BodyPose(const BodyEntry& b) {
        const Transform& t = b.body->transform();
        return {t.position(), t.rotation()};
    }
    static Pose WorldPose(const ColliderEntry& e) {
        const Transform& t = e.collider->transform();
        return {t.TransformPoint(e.center), t.rotation()};
    }
    // Built from local poses only, so a body moving leaves its parts' poses bit for bit the same.
    static Pose PartPose(const ColliderEntry& e, const BodyEntry& b) {
        const Transform* top = &b.body->transform();
        glm::mat4 rel(1);
        quat rot(1, 0, 0, 0);
        for (const Transform* p = &e.collider->transform(); p && p != top; p = p->parent()) {
            rel = LocalMatrix(*p) * rel;
            rot = p->localRotation() * rot;
        }
        return {top->lossyScale() * vec3(rel * vec4(e.center, 1)), rot};
    }

    // Whether a resting collider, listed because it moved or changed layer (or because every collider is
    // looked at), stays at rest: it is within kDrift of where it was filed and nothing else about it
    // changed. Its world matrix is not even read (nor its version: a collider wakes as moved).
    bool StaysAtRest(ColliderEntry& e, bool refilter) {
        const Collider& c = *e.collider;
        const Transform& t = c.transform();
        vec3 d = t.position() - e.filed;
        // The world scale as lossyScale() works it out, without its world rotation being worked out too.
        vec3 scale = t.parent() ? t.parent()->lossyScale() * t.localScale() : t.localScale();
        bool still = !refilter && c.isTrigger == e.trigger && c.gameObject().layer() == e.layer &&
                     glm::dot(d, d) <= kDrift * kDrift && glm::abs(scale) == e.scale;
        // Under a body now? Then it is a part, which a full sync makes it.
        if (still && (reassign || e.parentingSeen != Transform::parentingVersion())) {
            still = !FindBody(t);
            if (still) e.parentingSeen = Transform::parentingVersion();
        }
        return still && c.shape() == e.shape && c.center == e.center;
    }

    // `settled`, if given, hears of scenery whose move was just brought into Bullet: it may come to rest.
    void SyncCollider(ColliderEntry& e, bool refilter, std::vector<Settling>* settled = nullptr) {
        Collider& c = *e.collider;
        const Transform& t = c.transform();
        if (e.resting) {
            if (StaysAtRest(e, refilter)) return;
            Unfile(e);
        }
        std::uint64_t key = PoseKey(&t);
        bool moved = key != e.poseKey;
        e.poseKey = key;
        if (c.isTrigger != e.trigger) {
            EndOverlaps(e);
            Detach(e);
            e.trigger = c.isTrigger;
        }
        // The body it belongs to changes only with the set of bodies or with a new parent somewhere above.
        if (reassign || e.dirty || (moved && e.parentingSeen != Transform::parentingVersion())) {
            e.parentingSeen = Transform::parentingVersion();
            BodyEntry* owner = FindBody(t);
            if (owner != e.body) {
                Detach(e);
                e.body = owner;
            }
        }
        ColliderShape shape = c.shape();
        if (shape != e.shape || c.center != e.center) e.dirty = true;
        if (moved) {
            vec3 scale = glm::abs(t.lossyScale());
            if (scale != e.scale) e.dirty = true;
            e.scale = scale;
        }
        int layer = c.gameObject().layer();
        if (layer != e.layer) refilter = true;
        e.layer = layer;
        bool part = e.body && !e.trigger;

        if (e.dirty) {
            e.dirty = false;
            e.shape = shape;
            e.center = c.center;
            if (part) {
                TakeOutOfWorld(*e.body);  // its compound still holds the old shape
                e.body->dirty = true;
                if (std::find(e.body->parts.begin(), e.body->parts.end(), &e) == e.body->parts.end())
                    e.body->parts.push_back(&e);
            }
            TakeOutOfWorld(e);
            e.btShape = MakeShape(shape, e.scale);
            {
                btVector3 middle;
                btScalar radius;
                e.btShape->getBoundingSphere(middle, radius);
                float most = std::max({e.scale.x, e.scale.y, e.scale.z});
                e.reach = glm::length(e.center) * most + middle.length() + radius + kReachSlack;
            }
            if (part) {
                e.object.reset();
            } else {
                e.object = std::make_unique<btCollisionObject>();
                e.object->setCollisionShape(e.btShape.get());
                e.object->setUserPointer(&e);
                e.object->setUserIndex(e.trigger ? kTrigger : kStatic);
                e.object->setActivationState(ISLAND_SLEEPING);  // see the note on the boxes above
                if (e.trigger)
                    e.object->setCollisionFlags(e.object->getCollisionFlags() |
                                                btCollisionObject::CF_NO_CONTACT_RESPONSE);
            }
            moved = true;
            refilter = true;
        }
        if (part) {
            if (moved) {
                Pose local = PartPose(e, *e.body);
                if (!(local == e.local)) e.body->partsMoved = true;
                e.local = local;
            }
            if (refilter) e.body->dirty = true;  // part layers are read when the body is built
            return;
        }
        if (moved) e.object->setWorldTransform(WorldPose(e).Bullet());
        if (e.trigger) return;
        if (refilter && e.inWorld) TakeOutOfWorld(e);
        if (!e.inWorld) {
            AddToWorld(*e.object, Group(e.layer), Mask(e.layer));
            e.inWorld = true;
        } else if (moved) {
            world.updateSingleAabb(e.object.get());
            if (settled) {
                settled->push_back({&e, t.position(), e.reach, e.layer});
                movedLayers |= 1u << e.layer;
            }
        }
    }

    void BuildBody(BodyEntry& b) {
        TakeOutOfWorld(b);
        b.rigid.reset();
        b.compound = std::make_unique<btCompoundShape>();
        std::sort(b.parts.begin(), b.parts.end(),
                  [](const ColliderEntry* x, const ColliderEntry* y) { return x->seq < y->seq; });
        b.partLayers = 0;
        for (ColliderEntry* e : b.parts) {
            e->local = PartPose(*e, b);
            b.compound->addChildShape(e->local.Bullet(), e->btShape.get());
            b.partLayers |= 1u << e->layer;
        }
        btCollisionShape* shape = b.compound.get();
        bool hollow = b.parts.empty();
        if (hollow) {
            b.placeholder = std::make_unique<btSphereShape>(0.01f);
            shape = b.placeholder.get();
        }
        const auto& s = b.settings;
        float mass = s.kinematic ? 0.0f : std::max(s.mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        if (!s.kinematic) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = BodyPose(b).Bullet();
        b.rigid = std::make_unique<btRigidBody>(info);
        btRigidBody& r = *b.rigid;
        int flags = r.getCollisionFlags();
        if (s.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        if (hollow) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        r.setCollisionFlags(flags);
        // The rest never sleep: code steers them by velocity and moves what they stand on.
        r.setActivationState(s.sleeps() ? ACTIVE_TAG : DISABLE_DEACTIVATION);
        r.setAngularFactor(btVector3(s.fx ? 0 : 1, s.fy ? 0 : 1, s.fz ? 0 : 1));
        // Bullet multiplies the two sides' friction, so a body at 0 slides on any ground.
        r.setFriction(s.friction);
        r.setRollingFriction(s.rollingFriction);
        if (!s.gravity) {
            r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            r.setGravity(btVector3(0, 0, 0));
        }
        r.setUserPointer(&b);
        r.setUserIndex(kBody);
        AddToWorld(r, Group(b.layer), hollow ? 0 : Mask(b.layer));
        r.setLinearVelocity(Bt(b.body->velocity_));
        r.setAngularVelocity(Bt(b.body->angularVelocity_));
        b.poseKey = PoseKey(&b.body->transform());
        b.dirty = false;
        b.partsMoved = false;
    }

    void SyncBody(BodyEntry& b) {
        if (b.dirty || !b.rigid || !b.rigid->isInWorld()) {
            BuildBody(b);
            return;
        }
        if (b.partsMoved) {
            for (size_t i = 0; i < b.parts.size(); ++i)
                b.compound->updateChildTransform(static_cast<int>(i), b.parts[i]->local.Bullet(), false);
            b.compound->recalculateLocalAabb();
            b.partsMoved = false;
        }
        std::uint64_t key = PoseKey(&b.body->transform());
        if (key != b.poseKey) {  // code moved it: teleport, keeping its velocity
            b.poseKey = key;
            btTransform pose = BodyPose(b).Bullet();
            b.rigid->setWorldTransform(pose);
            b.rigid->setInterpolationWorldTransform(pose);
            world.updateSingleAabb(b.rigid.get());
            if (b.settings.sleeps()) b.rigid->activate(true);
        }
    }

    // How many entries ahead a walk over the colliders asks for the next ones' memory.
    static constexpr size_t kAhead = 8;

    // Every collider is looked at when the layer matrix or the set of bodies changed; otherwise only
    // those enlisted since the last sync and those whose transform moved or whose object changed layer
    // (the scene lists them), in enlistment order as a full sync would take them.
    void Sync() {
        bool refilter = layerVersion != gLayerVersion;
        layerVersion = gLayerVersion;
        for (BodyEntry* b : bodyOrder) {
            auto s = SettingsOf(*b->body);
            int layer = b->body->gameObject().layer();
            if (!(s == b->settings) || layer != b->layer || refilter) b->dirty = true;
            b->settings = s;
            b->layer = layer;
        }
        std::vector<Transform*> touched = scene->TakeTouched();
        std::vector<Settling> settled;
        if (refilter || reassign) {
            std::vector<ColliderEntry*> triggers;  // the old list serves any overlap ended on the way
            for (ColliderEntry* e : colliderOrder) {
                SyncCollider(*e, refilter, &settled);
                if (e->trigger) triggers.push_back(e);
            }
            triggerOrder = std::move(triggers);
        } else {
            // Each with its enlistment number, read while the entry is at hand, so that putting them in
            // order reads no entry again (walking every collider for the listed ones would, a horde's).
            std::vector<std::pair<std::uint64_t, ColliderEntry*>> due;
            auto list = [&due](ColliderEntry* e) {
                if (e->due) return;
                e->due = true;
                due.push_back({e->seq, e});
            };
            for (ColliderEntry* e : fresh) list(e);
            // A resting collider that stays at rest is done with here, out of order: staying changes
            // nothing in Bullet. The rest are synced in enlistment order below.
            for (size_t i = 0; i < touched.size(); ++i) {
                if (i + kAhead < touched.size()) byTransform.Prefetch(touched[i + kAhead]);
                if (i + kAhead / 2 < touched.size())
                    if (const ColliderEntry* ahead = byTransform.Find(touched[i + kAhead / 2])) __builtin_prefetch(ahead);
                for (ColliderEntry* e = byTransform.Find(touched[i]); e; e = e->sameObject)
                    if (!e->resting || !StaysAtRest(*e, false)) list(e);
            }
            // Nearly in order already: the scene lists moves in the order its objects update, mostly the
            // order they enlisted, after those enlisted since the last sync.
            if (auto cut = std::is_sorted_until(due.begin(), due.end()); cut != due.end()) {
                if (std::is_sorted(cut, due.end()))
                    std::inplace_merge(due.begin(), cut, due.end());
                else
                    std::sort(due.begin(), due.end());
            }
            bool triggersChanged = false;
            for (size_t i = 0; i < due.size(); ++i) {
                // What a sync reads of a collider lies in three places on the heap: asked for ahead.
                if (i + kAhead < due.size()) __builtin_prefetch(due[i + kAhead].second);
                if (i + kAhead / 2 < due.size()) {
                    const ColliderEntry& ahead = *due[i + kAhead / 2].second;
                    __builtin_prefetch(ahead.collider);
                    __builtin_prefetch(ahead.object.get());
                }
                if (i + 2 < due.size()) __builtin_prefetch(&due[i + 2].second->collider->transform());
                ColliderEntry* e = due[i].second;
                e->due = false;
                bool wasTrigger = e->trigger;
                SyncCollider(*e, false, &settled);
                triggersChanged |= e->trigger != wasTrigger;
            }
            if (triggersChanged) {
                triggerOrder.clear();
                for (ColliderEntry* e : colliderOrder)
                    if (e->trigger) triggerOrder.push_back(e);
            }
        }
        fresh.clear();
        reassign = false;
        for (BodyEntry* b : bodyOrder) SyncBody(*b);
        GatherTouchers();
        SettleResting(settled);
    }

    ColliderEntry* PartAt(const BodyEntry& b, int index) const {
        if (b.parts.empty()) return nullptr;
        if (index < 0 || index >= static_cast<int>(b.parts.size())) index = 0;
        return b.parts[index];
    }

    std::vector<std::pair<std::uint64_t, Collider*>> Overlaps(ColliderEntry& t) {
        struct Sensor : btCollisionWorld::ContactResultCallback {
            Impl* impl;
            ColliderEntry* self;
            std::vector<std::pair<std::uint64_t, Collider*>> found;
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                if (!ContactResultCallback::needsCollision(proxy)) return false;
                auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                if (o->getUserIndex() == kBody) {
                    auto* b = static_cast<const BodyEntry*>(o->getUserPointer());
                    return b != self->body && !b->parts.empty();
                }
                return self->body != nullptr;  // scenery against scenery is never reported
            }
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                                     const btCollisionObjectWrapper* w1, int, int i1) override {
                if (cp.getDistance() >= 0) return 0;
                bool selfFirst = w0->getCollisionObject() == self->object.get();
                const btCollisionObjectWrapper* w = selfFirst ? w1 : w0;
                const btCollisionObject* o = w->getCollisionObject();
                ColliderEntry* e = nullptr;
                if (o->getUserIndex() == kBody) {
                    int index = selfFirst ? i1 : i0;
                    if (index < 0) index = w->m_index;
                    e = impl->PartAt(*static_cast<const BodyEntry*>(o->getUserPointer()), index);
                } else {
                    e = static_cast<ColliderEntry*>(o->getUserPointer());
                }
                if (!e || !(LayerMasks()[self->layer] & (1u << e->layer)) ||
                    !(LayerMasks()[e->layer] & (1u << self->layer)))
                    return 0;
                found.push_back({e->seq, e->collider});
                return 0;
            }
        } sensor;
        sensor.impl = this;
        sensor.self = &t;
        sensor.m_collisionFilterGroup = Group(t.layer);
        sensor.m_collisionFilterMask = Mask(t.layer);
        world.contactTest(t.object.get(), sensor);
        auto& f = sensor.found;
        std::sort(f.begin(), f.end());
        f.erase(std::unique(f.begin(), f.end()), f.end());
        return std::move(f);
    }
};

namespace {

enum class Report { Enter, Stay, Exit };

void Deliver(Report kind, Collider& trigger, Collider& other) {
    auto tell = [kind](GameObject& object, Collider& about) {
        for (Component* c : object.GetComponents<Component>()) {
            if (!c->isActiveAndEnabled()) continue;
            switch (kind) {
                case Report::Enter:
                    ComponentHooks::TriggerEnter(*c, about);
                    break;
                case Report::Stay:
                    ComponentHooks::TriggerStay(*c, about);
                    break;
                case Report::Exit:
                    ComponentHooks::TriggerExit(*c, about);
                    break;
            }
        }
    };
    tell(trigger.gameObject(), other);
    tell(other.gameObject(), trigger);
}

}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene), impl_(std::make_unique<Impl>()) {
    Worlds().push_back(this);
    impl_->scene = &scene;
    impl_->world.setGravity(Bt(gGravity));
    for (GameObject* o : scene.objects()) {
        if (o->isDestroyed() || !o->activeInHierarchy()) continue;
        for (PhysicsBody* b : o->GetComponents<PhysicsBody>())
            if (b->isActiveAndEnabled()) Add(*b);
        for (Collider* c : o->GetComponents<Collider>())
            if (c->isActiveAndEnabled()) Add(*c);
    }
}

PhysicsWorld::~PhysicsWorld() {
    std::erase(Worlds(), this);
    for (Collider* c : impl_->knownColliders) c->world_ = nullptr;
    for (PhysicsBody* b : impl_->knownBodies) b->world_ = nullptr;
}

PhysicsWorld* PhysicsWorld::Of(const Scene& scene) {
    for (PhysicsWorld* w : Worlds())
        if (&w->scene_ == &scene) return w;
    return nullptr;
}

void PhysicsWorld::Add(Collider& c) {
    if (impl_->colliders.count(&c)) return;
    auto e = std::make_unique<ColliderEntry>();
    e->collider = &c;
    e->seq = impl_->nextSeq++;
    e->trigger = c.isTrigger;
    impl_->colliderOrder.push_back(e.get());
    if (e->trigger) impl_->triggerOrder.push_back(e.get());
    impl_->fresh.push_back(e.get());
    ColliderEntry*& first = impl_->byTransform[&c.transform()];
    e->sameObject = first;
    first = e.get();
    impl_->colliders[&c] = std::move(e);
    impl_->knownColliders.insert(&c);
    c.transform().Watch(true);
    c.world_ = this;
}

void PhysicsWorld::Remove(Collider& c) {
    auto it = impl_->colliders.find(&c);
    if (it == impl_->colliders.end()) return;
    ColliderEntry& e = *it->second;
    impl_->EndOverlaps(e);
    impl_->Detach(e);
    std::erase(impl_->colliderOrder, &e);
    std::erase(impl_->triggerOrder, &e);
    std::erase(impl_->fresh, &e);
    if (impl_->byTransform.Contains(&c.transform())) {
        ColliderEntry*& first = impl_->byTransform[&c.transform()];
        for (ColliderEntry** link = &first; *link; link = &(*link)->sameObject)
            if (*link == &e) {
                *link = e.sameObject;
                break;
            }
        if (!first) impl_->byTransform.Erase(&c.transform());
    }
    c.transform().Watch(false);
    impl_->colliders.erase(it);
}

void PhysicsWorld::SendExitsOf(Collider& c) {
    std::vector<Impl::Exit> now;
    std::erase_if(impl_->pendingExits, [&](const Impl::Exit& x) {
        if (x.trigger != &c && x.other != &c) return false;
        now.push_back(x);
        return true;
    });
    for (auto& x : now) Deliver(Report::Exit, *x.trigger, *x.other);
}

void PhysicsWorld::Forget(Collider& c) {
    Remove(c);
    std::erase_if(impl_->pendingExits, [&](const Impl::Exit& x) { return x.trigger == &c || x.other == &c; });
    impl_->knownColliders.erase(&c);
    c.world_ = nullptr;
}

void PhysicsWorld::Add(PhysicsBody& b) {
    if (impl_->bodies.count(&b)) return;
    auto e = std::make_unique<BodyEntry>();
    e->body = &b;
    e->seq = impl_->nextSeq++;
    impl_->bodyByObject.emplace(&b.gameObject(), e.get());  // a second body on one object stays hollow
    impl_->BodyObjectsChanged();
    impl_->bodyOrder.push_back(e.get());
    impl_->bodies[&b] = std::move(e);
    impl_->knownBodies.insert(&b);
    impl_->reassign = true;
    b.world_ = this;
}

void PhysicsWorld::Remove(PhysicsBody& b) {
    auto it = impl_->bodies.find(&b);
    if (it == impl_->bodies.end()) return;
    BodyEntry& e = *it->second;
    impl_->TakeOutOfWorld(e);
    for (ColliderEntry* c : impl_->colliderOrder)
        if (c->body == &e) {
            impl_->Detach(*c);
            c->body = nullptr;
        }
    if (auto o = impl_->bodyByObject.find(&b.gameObject()); o != impl_->bodyByObject.end() && o->second == &e)
        impl_->bodyByObject.erase(o);
    impl_->BodyObjectsChanged();
    std::erase(impl_->bodyOrder, &e);
    impl_->bodies.erase(it);
    impl_->reassign = true;
}

void PhysicsWorld::Forget(PhysicsBody& b) {
    Remove(b);
    impl_->knownBodies.erase(&b);
    b.world_ = nullptr;
}

PhysicsBody* PhysicsWorld::BodyOf(const Collider& c) const {
    auto it = impl_->colliders.find(&c);
    if (it == impl_->colliders.end() || !it->second->body) return nullptr;
    return it->second->body->body;
}

void PhysicsWorld::Sync() {
    impl_->Sync();
}

void PhysicsWorld::SetGravity(vec3 g) {
    impl_->world.setGravity(Bt(g));
    for (BodyEntry* b : impl_->bodyOrder)
        if (b->rigid && b->settings.gravity) b->rigid->setGravity(Bt(g));
}

void PhysicsWorld::Step(float step) {
    Impl& m = *impl_;
    m.Sync();
    for (BodyEntry* b : m.bodyOrder) {
        PhysicsBody& pb = *b->body;
        if (!b->settings.kinematic) {
            // Asleep, a body's velocities read zero; anything else written since wakes it.
            if (!b->rigid->isActive() &&
                (pb.velocity_ != Glm(b->rigid->getLinearVelocity()) ||
                 pb.angularVelocity_ != Glm(b->rigid->getAngularVelocity()) || pb.pendingForce_ != vec3(0)))
                b->rigid->activate(true);
            b->rigid->setLinearVelocity(Bt(pb.velocity_));
            b->rigid->setAngularVelocity(Bt(pb.angularVelocity_));
            if (pb.pendingForce_ != vec3(0)) b->rigid->applyCentralForce(Bt(pb.pendingForce_));
        }
        pb.pendingForce_ = vec3(0);
    }
    m.world.stepSimulation(step, 0);

    for (BodyEntry* b : m.bodyOrder) {
        PhysicsBody& pb = *b->body;
        if (b->settings.kinematic) continue;
        const btTransform& x = b->rigid->getWorldTransform();
        Pose now{Glm(x.getOrigin()), Glm(x.getRotation())};
        Transform& t = pb.transform();
        if (t.position() != now.position || t.rotation() != now.rotation)
            t.SetPositionAndRotation(now.position, now.rotation);
        b->poseKey = PoseKey(&t);
        pb.velocity_ = Glm(b->rigid->getLinearVelocity());
        pb.angularVelocity_ = Glm(b->rigid->getAngularVelocity());
    }
    // Nothing but the bodies moved during the step: the triggers riding on them follow the poses just
    // written, and the rest waits for the next sync.
    for (ColliderEntry* t : m.triggerOrder)
        if (t->trigger && t->body) m.SyncCollider(*t, false);

    struct Pending {
        Report kind;
        Collider* trigger;
        Collider* other;
    };
    std::vector<Pending> batch;
    for (auto& x : m.pendingExits) batch.push_back({Report::Exit, x.trigger, x.other});
    m.pendingExits.clear();
    for (ColliderEntry* t : m.triggerOrder) {
        if (!t->trigger || !t->object) continue;
        auto now = m.Overlaps(*t);
        for (auto& old : t->overlaps)
            if (!std::binary_search(now.begin(), now.end(), old))
                batch.push_back({Report::Exit, t->collider, old.second});
        for (auto& o : now)
            if (!std::binary_search(t->overlaps.begin(), t->overlaps.end(), o))
                batch.push_back({Report::Enter, t->collider, o.second});
        for (auto& o : now) batch.push_back({Report::Stay, t->collider, o.second});
        t->overlaps = std::move(now);
    }
    // Hooks may disable or destroy colliders; deletion waits for the frame's end, so every pointer holds.
    for (auto& p : batch) Deliver(p.kind, *p.trigger, *p.other);
}

std::vector<RaycastHit> PhysicsWorld::Raycast(vec3 origin, vec3 direction, float maxDistance,
                                              std::uint32_t mask, bool all) {
    std::vector<RaycastHit> out;
    float dirLength = glm::length(direction);
    if (!(dirLength > 1e-12f) || !(maxDistance > 0) || mask == 0) return out;
    vec3 dir = direction / dirLength;
    Impl& m = *impl_;
    m.Sync();
    m.WakeAlong(origin, dir, maxDistance, mask);
    float length = maxDistance;
    if (!std::isfinite(length)) {
        // Bullet needs an end point: go just past the farthest corner of everything in the world.
        btVector3 lo, hi;
        m.broadphase.getBroadphaseAabb(lo, hi);
        float far = 1;
        for (int i = 0; i < 8; ++i) {
            vec3 corner{(i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(), (i & 4) ? hi.z() : lo.z()};
            far = std::max(far, glm::length(corner - origin) + 1);
        }
        length = std::isfinite(far) ? far : 1e6f;
    }

    struct Hit {
        ColliderEntry* entry;
        float fraction;
        vec3 normal;
    };
    // Every hit, or with `nearest` only the best so far by the order the all-hits answer is sorted in
    // (distance, then the collider's seq), so ties go as they go there.
    struct Ray : btCollisionWorld::RayResultCallback {
        Impl* impl;
        std::uint32_t mask;
        bool nearest;
        vec3 origin;
        float length;
        std::vector<Hit> hits;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o->getUserIndex() == kBody)
                return static_cast<const BodyEntry*>(o->getUserPointer())->partLayers & mask;
            if (o->getUserIndex() == kStatic)
                return mask & (1u << static_cast<const ColliderEntry*>(o->getUserPointer())->layer);
            return false;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const btCollisionObject* o = r.m_collisionObject;
            ColliderEntry* e;
            btTransform frame = o->getWorldTransform();
            if (o->getUserIndex() == kBody) {
                int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
                auto* b = static_cast<const BodyEntry*>(o->getUserPointer());
                e = impl->PartAt(*b, index);
                if (e) frame = frame * e->local.Bullet();
            } else {
                e = static_cast<ColliderEntry*>(o->getUserPointer());
            }
            if (!e || !(mask & (1u << e->layer)) || Contains(*e, frame, origin)) return m_closestHitFraction;
            btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                             : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            const Hit hit{e, static_cast<float>(r.m_hitFraction), Glm(n)};
            m_collisionObject = o;
            if (!nearest)
                hits.push_back(hit);
            else if (hits.empty() || Before(hit, hits.front()))
                hits.assign(1, hit);
            return r.m_hitFraction;
        }
        float distance() const { return hits.front().fraction * length; }
        // The all-hits answer's order: distance as it is reported, then seq.
        bool Before(const Hit& a, const Hit& b) const {
            const float da = a.fraction * length, db = b.fraction * length;
            if (da != db) return da < db;
            return impl->colliders.at(a.entry->collider)->seq < impl->colliders.at(b.entry->collider)->seq;
        }
    } ray;
    ray.impl = &m;
    ray.mask = mask;
    ray.nearest = !all;
    ray.origin = origin;
    ray.length = length;
    const vec3 to = origin + dir * length;
    if (all) {
        m.world.rayTest(Bt(origin), Bt(to), ray);
    } else {
        // The nearest hit alone. The broadphase gives the objects whose boxes the ray crosses, as Bullet's
        // own walk does; they are tested nearest box first, and the walk stops at a box that begins beyond
        // the nearest hit so far (grown past how far short of a surface Bullet's convex ray test may stop),
        // as all it holds lies farther. Bullet's walk would test every object along the ray's full length.
        struct Gather : btBroadphaseRayCallback {
            Ray* ray = nullptr;
            std::vector<btCollisionObject*>* found = nullptr;  // in the broadphase's order
            bool process(const btBroadphaseProxy* proxy) override {
                auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
                if (ray->needsCollision(o->getBroadphaseHandle())) found->push_back(o);
                return true;
            }
        } gather;
        gather.ray = &ray;
        m.rayCrossed.clear();
        gather.found = &m.rayCrossed;
        // The ray as btCollisionWorld::rayTest hands it to the broadphase, so the same boxes are crossed.
        const btVector3 from = Bt(origin), end = Bt(to);
        btVector3 rayDir = end - from;
        rayDir.normalize();
        for (int i = 0; i < 3; ++i) {
            gather.m_rayDirectionInverse[i] =
                rayDir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : 1 / rayDir[i];
            gather.m_signs[i] = gather.m_rayDirectionInverse[i] < 0;
        }
        gather.m_lambda_max = rayDir.dot(end - from);
        m.broadphase.rayTest(from, end, gather);

        constexpr float kGrow = 0.05f;  // Bullet stops a convex ray test up to about 0.01 short of a surface
        std::vector<std::pair<float, std::size_t>>& entries = m.rayEntries;  // by entry, then crossing order
        entries.clear();
        for (std::size_t i = 0; i < m.rayCrossed.size(); ++i) {
            const btCollisionObject* o = m.rayCrossed[i];
            btVector3 lo, hi;
            o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
            float entry = 0;
            if (EntryAlong(origin, dir, length, Glm(lo) - kGrow, Glm(hi) + kGrow, entry))
                entries.push_back({entry, i});
        }
        std::sort(entries.begin(), entries.end());
        const float slack = 1e-4f + 1e-5f * length;  // rounding in the box's entry and the hit's distance
        const btTransform fromPose(btMatrix3x3::getIdentity(), from), toPose(btMatrix3x3::getIdentity(), end);
        for (const auto& [entry, i] : entries) {
            if (!ray.hits.empty() && entry > ray.distance() + slack) break;
            btCollisionObject* o = m.rayCrossed[i];
            btCollisionWorld::rayTestSingle(fromPose, toPose, o, o->getCollisionShape(), o->getWorldTransform(),
                                            ray);
        }
    }

    for (const Hit& h : ray.hits) {
        RaycastHit hit;
        hit.collider = h.entry->collider;
        hit.gameObject = &hit.collider->gameObject();
        hit.body = h.entry->body ? h.entry->body->body : nullptr;
        hit.distance = h.fraction * length;
        hit.point = origin + dir * hit.distance;
        hit.normal = glm::length(h.normal) > 0 ? glm::normalize(h.normal) : -dir;
        out.push_back(hit);
    }
    if (all)
        std::sort(out.begin(), out.end(), [&](const RaycastHit& a, const RaycastHit& b) {
            if (a.distance != b.distance) return a.distance < b.distance;
            return m.colliders.at(a.collider)->seq < m.colliders.at(b.collider)->seq;
        });
    return out;
}

// ---- Shared settings ----

vec3 Physics::gravity() {
    return gGravity;
}

void Physics::SetGravity(vec3 g) {
    gGravity = g;
    for (PhysicsWorld* w : Worlds()) w->SetGravity(g);
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    auto& m = LayerMasks();
    if (ignore) {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    } else {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    }
    ++gLayerVersion;
}

void Physics::ResetLayerCollisions() {
    LayerMasks().fill(AllLayers);
    ++gLayerVersion;
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !(LayerMasks()[a] & (1u << b));
}

std::uint32_t Physics::CollisionMaskOf(int layer) {
    return LayerMasks()[std::clamp(layer, 0, 31)];
}

}  // namespace camp
