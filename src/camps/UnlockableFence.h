// A fence that blocks the way to the next camp. While the survivor stands in its zone during exploration it
// takes currency in small payments that grow and quicken the longer the survivor stays; paid in full, it
// opens the next camp and is gone for good. What is left to pay lives in the save file.
#pragma once

#include "core/SaveData.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "platform/ui/Text.h"

namespace camp {

class UnlockableFence : public Component {
public:
    // Unlockable Fence Variables
    int id = 0;       // its save record is entry `id`; it opens camp `id` + 1 of the level manager's list
    float price = 0;  // the new-game price in the scene; the remaining price once the save has loaded
    int spendingCounter = 0;    // payment steps since the survivor came in
    float spendingTime = 0.2f;  // real seconds between steps; shrinks by 0.01 a step within [0.01, 0.25]
    float spendingAmount = 0;   // the last step's amount
    // UI Variables
    Ref<Text> priceText;
    // Particles Variables
    Ref<GameObject> unlockParticles;

    // Whether the save says fence `id` has been paid in full (its camp open, the fence gone for good).
    static bool IsOpen(int id);

    static void Describe(Fields<UnlockableFence>& f) {
        using U = UnlockableFence;
        const FieldRule some = FieldRule::AtLeast(0);
        // The id indexes the save's fence list, id + 1 the level's camps.
        f("id", &U::id, FieldRule::Between(0, std::numeric_limits<int>::max() - 1))("price", &U::price, some);
        f("spendingCounter", &U::spendingCounter, some)(
            "spendingTime", &U::spendingTime, FieldRule::Between(0.01, 0.25))("spendingAmount",
                                                                              &U::spendingAmount, some);
        f("priceText", &U::priceText)("unlockParticles", &U::unlockParticles);
    }

protected:
    void OnStart() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    Routine LoadFence();
    Routine SpendingCurrency();
    Routine Opening();
    void Unlock(bool paidNow);
    void ResetSpending();
    void SetPriceText();
    void PlayPaymentFeedback();
    UnlockableFencesSaveData* Record();
    static UnlockableFencesSaveData* RecordOf(int id);  // the save's record for fence `id`, if it has one

    RoutineId spending_ = 0;  // the payment chain of this visit, 0 when none runs
    bool opening_ = false;    // paid in full: the fence opens shortly, whatever the survivor does
};

}  // namespace camp
