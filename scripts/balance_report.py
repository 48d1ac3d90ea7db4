#!/usr/bin/env python3
"""The balance report: reads the autopilot's run reports (runs/<seed>.json, written by `sim --report`) and the
level's layout (levels/battle.json), and writes a table per seed, the medians against the level's goals, and
pictures: currency over time with the milestones, where the survivor died, damage taken per invasion.

Usage: balance_report.py REPORT_DIR LEVEL_FILE
"""

import json
import math
import statistics
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.patches import Circle, Rectangle  # noqa: E402

TRAP_RADIUS = 6.0


# ---- the level's layout ----


def euler_y(obj):
    r = obj.get("rotation") or [0, 0, 0]
    return math.radians(r[1])


def to_world(parent, local):
    """parent: (x, z, yaw); local: (x, z). A turn about y by yaw maps local x, z the way the engine does."""
    px, pz, yaw = parent
    lx, lz = local
    c, s = math.cos(yaw), math.sin(yaw)
    return (px + c * lx + s * lz, pz - s * lx + c * lz)


def read_layout(level_file):
    scene = json.loads(Path(level_file).read_text())
    layout = {"camps": [], "fences": [], "zones": [], "doors": [], "areas": [], "end": None}
    kinds = {"AmmoArea": "ammo", "HealArea": "heal", "UpgradeArea": "upgrades"}

    def walk(objects, parent):
        for o in objects:
            p = o.get("position") or [0, 0, 0]
            x, z = to_world(parent, (p[0], p[2]))
            here = (x, z, parent[2] + euler_y(o))
            types = {c.get("type"): c for c in o.get("components", [])}
            name = o.get("name", o.get("id", "?"))
            if "CampController" in types:
                box = types.get("BoxCollider", {}).get("size", [29, 3, 29])
                layout["camps"].append({"name": name, "x": x, "z": z, "w": box[0], "d": box[2]})
            if "UnlockableFence" in types:
                f = types["UnlockableFence"]
                layout["fences"].append({"name": name, "x": x, "z": z, "price": f.get("price", 0)})
            for t, kind in kinds.items():
                if t in types:
                    layout["zones"].append({"name": name, "kind": kind, "x": x, "z": z})
            if "InvasionDoorController" in types:
                layout["doors"].append({"name": name, "x": x, "z": z,
                                        "invaders": types["InvasionDoorController"].get("zombiesAmount", 0)})
            if "ZombieAreaController" in types:
                a = types["ZombieAreaController"]
                xs, zs = a.get("xPositionSpawn", [0, 0]), a.get("zPositionSpawn", [0, 0])
                layout["areas"].append({"name": name, "x0": x + xs[0], "x1": x + xs[1], "z0": z + zs[0],
                                        "z1": z + zs[1], "amount": a.get("zombiesAmount", 0)})
            if "EolController" in types:
                layout["end"] = (x, z)
            walk(o.get("children", []), here)

    walk(scene.get("objects", []), (0.0, 0.0, 0.0))
    return layout


# ---- one run ----


def run_figures(r, chain_length):
    m = r["milestones"]
    end = m.get("endOfLevel")
    invasions = r.get("invasionLog", [])
    buys = m.get("purchases", [])
    first_buy = buys[0]["t"] if buys else None
    first_invasion = invasions[0]["start"] if invasions else None
    # The last invasion that began before the end of the level.
    before_end = [i for i in invasions if end is None or i["start"] < end]
    last = before_end[-1] if before_end else None
    return {
        "seed": r["seed"],
        "reachedEnd": r["reachedEnd"],
        "stalled": r["stalled"],
        "end": end,
        "fence0": m.get("fence0Open"),
        "fence1": m.get("fence1Open"),
        "camp3Seconds": (end - m["fence1Open"]) if end is not None and m.get("fence1Open") is not None else None,
        "deaths": r["deaths"],
        "deathsByInvasion": [d["invasion"] for d in r.get("deathLog", [])],
        "deathLog": r.get("deathLog", []),
        "invasions": invasions,
        "lastInvasionShare": last["healthShare"] if last else None,
        "longestWait": r.get("longestRewardWait"),
        "campSeconds": r.get("campSeconds", [0, 0, 0]),
        "purchases": buys,
        "firstBuyBeforeInvasion": first_buy is not None and (first_invasion is None or first_buy < first_invasion),
        "chainDone": r.get("objectivesMet", 0) >= chain_length,
        "objectivesMet": r.get("objectivesMet", 0),
        "timeline": r.get("timeline", []),
        "rewards": r.get("rewardMoments", []),
    }


def fmt_t(t):
    if t is None:
        return "—"
    return f"{int(t // 60)}:{int(t % 60):02d}"


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


# ---- the goals ----


def death_trap(runs):
    """The spot of TRAP_RADIUS holding most deaths (centred on a death): (share, x, z, count, total)."""
    deaths = [d for r in runs for d in r["deathLog"]]
    if not deaths:
        return 0.0, None, None, 0, 0
    best = (0, None)
    for c in deaths:
        n = sum(1 for d in deaths if (d["x"] - c["x"]) ** 2 + (d["z"] - c["z"]) ** 2 <= TRAP_RADIUS ** 2)
        if n > best[0]:
            best = (n, c)
    return best[0] / len(deaths), best[1]["x"], best[1]["z"], best[0], len(deaths)


def invasion_kill_shares(runs):
    """For invasion k (1-based): the share of the runs that reached it in which the survivor died in it."""
    most = max((len(r["invasions"]) for r in runs), default=0)
    shares = []
    for k in range(most):
        reached = [r for r in runs if len(r["invasions"]) > k]
        died = sum(1 for r in reached if r["invasions"][k]["died"])
        shares.append((k + 1, died, len(reached)))
    return shares


def goals(runs):
    n = len(runs)
    share = lambda pred: sum(1 for r in runs if pred(r)) / n if n else 0  # noqa: E731
    trap = death_trap(runs)
    kills = invasion_kill_shares(runs)
    worst_invasion = max((d / reached for _, d, reached in kills if reached), default=0)
    end = median([r["end"] for r in runs])
    rows = [
        ("every run reaches the end, none stalls", f"{sum(r['reachedEnd'] for r in runs)}/{n} ended, "
         f"{sum(r['stalled'] for r in runs)} stalled",
         all(r["reachedEnd"] and not r["stalled"] for r in runs)),
        ("level lasts 20–35 min (median)", fmt_t(end), end is not None and 1200 <= end <= 2100),
        ("longest wait for a reward ≤ 180 s (median)", f"{median([r['longestWait'] for r in runs]):.0f} s",
         median([r["longestWait"] for r in runs]) <= 180),
        ("no invasion kills more than 30% of runs", f"worst {worst_invasion:.0%}", worst_invasion <= 0.30),
        ("last invasion before the end costs ≥ 30% health (median)",
         f"{(median([r['lastInvasionShare'] for r in runs]) or 0):.0%}",
         (median([r["lastInvasionShare"] for r in runs]) or 0) >= 0.30),
        ("no spot of 6 u holds more than 40% of deaths",
         f"{trap[0]:.0%} ({trap[3]} of {trap[4]})" + (f" at ({trap[1]:.0f}, {trap[2]:.0f})" if trap[1] is not None
                                                      else ""), trap[0] <= 0.40),
        ("fence 1 to the end ≥ 4 min (median)", fmt_t(median([r["camp3Seconds"] for r in runs])),
         (median([r["camp3Seconds"] for r in runs]) or 0) >= 240),
        ("objective chain completed in ≥ 80% of runs", f"{share(lambda r: r['chainDone']):.0%}",
         share(lambda r: r["chainDone"]) >= 0.8),
        ("first fence opens within 2 min (median)", fmt_t(median([r["fence0"] for r in runs])),
         (median([r["fence0"] for r in runs]) or 1e9) <= 120),
        ("first purchase before the first invasion in ≥ 80% of runs",
         f"{share(lambda r: r['firstBuyBeforeInvasion']):.0%}", share(lambda r: r["firstBuyBeforeInvasion"]) >= 0.8),
    ]
    return rows, kills, trap


# ---- pictures ----


def picture_currency(runs, out):
    fig, ax = plt.subplots(figsize=(11, 6))
    cmap = plt.get_cmap("tab20")
    marks = [("fence0", "v", "fence 0"), ("fence1", "^", "fence 1"), ("end", "*", "end")]
    for i, r in enumerate(runs):
        tl = r["timeline"]
        if not tl:
            continue
        colour = cmap(i % 20)
        ts = [s[0] / 60 for s in tl]
        ax.plot(ts, [s[1] for s in tl], color=colour, lw=1, alpha=0.8)
        for inv in r["invasions"]:
            ax.axvspan(inv["start"] / 60, (inv["end"] or inv["start"]) / 60, color="red", alpha=0.015)

        def currency_at(t):
            best = tl[0][1]
            for s in tl:
                if s[0] > t:
                    break
                best = s[1]
            return best

        for key, marker, _ in marks:
            if r[key] is not None:
                ax.plot(r[key] / 60, currency_at(r[key]), marker, color=colour, ms=8, mec="black", mew=0.5)
        bought = {round(b["t"], 3) for b in r["purchases"]}
        for t in r["rewards"]:
            if round(t, 3) not in bought:  # an objective met (or a fence opened)
                ax.plot(t / 60, currency_at(t), "d", color="white", mec="dimgrey", ms=4, mew=0.7)
        for b in r["purchases"]:
            ax.plot(b["t"] / 60, currency_at(b["t"]), ".", color="black", ms=4)
        for d in r["deathLog"]:
            ax.plot(d["t"] / 60, currency_at(d["t"]), "x", color="red", ms=6)
    handles = [plt.Line2D([], [], ls="", marker=mk, color="grey", mec="black", label=lab) for _, mk, lab in marks]
    handles += [plt.Line2D([], [], ls="", marker=".", color="black", label="purchase"),
                plt.Line2D([], [], ls="", marker="d", color="white", mec="dimgrey", label="objective met"),
                plt.Line2D([], [], ls="", marker="x", color="red", label="death"),
                Rectangle((0, 0), 1, 1, color="red", alpha=0.2, label="invasions (all runs)")]
    ax.legend(handles=handles, loc="upper left")
    ax.set_xlabel("game time (min)")
    ax.set_ylabel("currency held")
    ax.set_title(f"Currency over time, {len(runs)} seeds")
    ax.grid(alpha=0.3)
    fig.tight_layout()
    fig.savefig(out, dpi=110)
    plt.close(fig)


def picture_deaths(runs, layout, trap, out):
    fig, ax = plt.subplots(figsize=(8, 11))
    for a in layout["areas"]:
        ax.add_patch(Rectangle((a["x0"], a["z0"]), a["x1"] - a["x0"], a["z1"] - a["z0"], color="olive", alpha=0.15))
        ax.text((a["x0"] + a["x1"]) / 2, a["z1"] + 1, f"{a['name']} ({a['amount']})", ha="center", fontsize=7,
                color="olive")
    for c in layout["camps"]:
        ax.add_patch(Rectangle((c["x"] - c["w"] / 2, c["z"] - c["d"] / 2), c["w"], c["d"], fill=False, lw=1.5,
                               ec="saddlebrown"))
        ax.text(c["x"] - c["w"] / 2 + 0.5, c["z"] + c["d"] / 2 - 2, c["name"], fontsize=8, color="saddlebrown")
    style = {"ammo": ("o", "orange", "ammunition"), "heal": ("P", "green", "heal"),
             "upgrades": ("s", "purple", "upgrades")}
    for kind, (mk, colour, label) in style.items():
        zs = [z for z in layout["zones"] if z["kind"] == kind]
        ax.plot([z["x"] for z in zs], [z["z"] for z in zs], mk, color=colour, ms=9, label=label, ls="")
    ax.plot([f["x"] for f in layout["fences"]], [f["z"] for f in layout["fences"]], "_", color="black", ms=30,
            mew=3, label="fences", ls="")
    ax.plot([d["x"] for d in layout["doors"]], [d["z"] for d in layout["doors"]], "|", color="brown", ms=14, mew=3,
            label="doors", ls="")
    if layout["end"]:
        ax.plot(*layout["end"], "*", color="gold", mec="black", ms=16, label="end of level", ls="")
    deaths = [d for r in runs for d in r["deathLog"]]
    inv = [d for d in deaths if d["invasion"] > 0]
    roam = [d for d in deaths if d["invasion"] == 0]
    ax.plot([d["x"] for d in inv], [d["z"] for d in inv], "x", color="red", ms=7, label="death in an invasion",
            ls="")
    ax.plot([d["x"] for d in roam], [d["z"] for d in roam], "x", color="blue", ms=7, label="death exploring", ls="")
    if trap[1] is not None:
        ax.add_patch(Circle((trap[1], trap[2]), TRAP_RADIUS, fill=False, ls="--", ec="red"))
        ax.text(trap[1] + TRAP_RADIUS, trap[2], f"{trap[0]:.0%} of deaths", color="red", fontsize=8)
    ax.set_aspect("equal")
    ax.set_xlim(-50, 50)
    ax.set_ylim(-60, 125)
    ax.set_xlabel("x (east)")
    ax.set_ylabel("z (north)")
    ax.set_title(f"Where the survivor died: {len(deaths)} deaths in {len(runs)} runs")
    ax.legend(loc="lower right", fontsize=7)
    ax.grid(alpha=0.2)
    fig.tight_layout()
    fig.savefig(out, dpi=110)
    plt.close(fig)


def picture_damage(runs, kills, out):
    most = max((len(r["invasions"]) for r in runs), default=0)
    fig, (ax, ax2) = plt.subplots(2, 1, figsize=(10, 8), sharex=True)
    data = [[r["invasions"][k]["healthShare"] * 100 for r in runs if len(r["invasions"]) > k] for k in range(most)]
    if most:
        ax.boxplot(data, positions=list(range(1, most + 1)), widths=0.6)
        for k, values in enumerate(data):
            ax.plot([k + 1 + 0.18 * ((i % 5) - 2) / 2 for i in range(len(values))], values, ".", color="red", alpha=0.5)
    ax.axhline(30, color="grey", ls="--", lw=1)
    ax.set_ylabel("health lost (% of full)")
    ax.set_title("Damage taken per invasion (each dot a run)")
    ax.grid(alpha=0.3)
    invaders = [median([r["invasions"][k]["invaders"] for r in runs if len(r["invasions"]) > k]) for k in range(most)]
    ax2.bar(range(1, most + 1), invaders, color="tan", label="invaders (median)")
    ax3 = ax2.twinx()
    ax3.plot([k for k, _, _ in kills], [100 * d / n if n else 0 for _, d, n in kills], "o-", color="red",
             label="runs that died in it (%)")
    ax3.axhline(30, color="red", ls=":", lw=1)
    ax3.set_ylim(0, 100)
    ax2.set_xlabel("invasion")
    ax2.set_ylabel("invaders")
    ax3.set_ylabel("runs that died (%)")
    ax2.legend(loc="upper left")
    ax3.legend(loc="upper right")
    fig.tight_layout()
    fig.savefig(out, dpi=110)
    plt.close(fig)


# ---- the report ----


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    folder, level_file = Path(sys.argv[1]), Path(sys.argv[2])
    objectives = Path(level_file).parent / "data" / "Objectives.json"
    chain_length = len(json.loads(objectives.read_text())) if objectives.exists() else 0
    runs = []
    for f in sorted((folder / "runs").glob("*.json"), key=lambda p: int(p.stem) if p.stem.isdigit() else 0):
        try:
            runs.append(run_figures(json.loads(f.read_text()), chain_length))
        except (ValueError, KeyError) as e:
            print(f"balance: {f}: unreadable report ({e})", file=sys.stderr)
    if not runs:
        print(f"balance: no run reports in {folder / 'runs'}", file=sys.stderr)
        return 1
    layout = read_layout(level_file)
    rows, kills, trap = goals(runs)

    picture_currency(runs, folder / "currency.png")
    picture_deaths(runs, layout, trap, folder / "deaths.png")
    picture_damage(runs, kills, folder / "damage.png")

    lines = [f"# Balance report: {len(runs)} seeds", ""]
    lines += ["## Goals (medians over the seeds)", "", "| goal | measured | met |", "|---|---|---|"]
    lines += [f"| {g} | {v} | {'yes' if ok else '**no**'} |" for g, v, ok in rows]
    lines += ["", "Deaths by invasion (runs that died in it / runs that reached it): " +
              ", ".join(f"{k}: {d}/{n}" for k, d, n in kills), ""]
    medians = {
        "end of level": fmt_t(median([r["end"] for r in runs])),
        "fence 0": fmt_t(median([r["fence0"] for r in runs])),
        "fence 1": fmt_t(median([r["fence1"] for r in runs])),
        "fence 1 to the end": fmt_t(median([r["camp3Seconds"] for r in runs])),
        "deaths": median([r["deaths"] for r in runs]),
        "purchases": median([len(r["purchases"]) for r in runs]),
        "longest wait for a reward": f"{median([r['longestWait'] for r in runs]):.0f} s",
        "inside camps 1 / 2 / 3": " / ".join(fmt_t(median([r["campSeconds"][i] for r in runs])) for i in range(3)),
        "invasions": median([len(r["invasions"]) for r in runs]),
    }
    lines += ["## Medians", "", "| figure | median |", "|---|---|"]
    lines += [f"| {k} | {v} |" for k, v in medians.items()]
    lines += ["", "## Per seed", "",
              "| seed | end | fence 0 | fence 1 | fence 1→end | deaths (by invasion; 0 exploring) | "
              "health lost per invasion | longest wait | inside camps 1/2/3 | purchases | objectives |",
              "|---|---|---|---|---|---|---|---|---|---|---|"]
    for r in runs:
        shares = " ".join(f"{i['healthShare']:.0%}" + ("†" if i["died"] else "") for i in r["invasions"])
        buys = ", ".join(f"{b['upgrade']} {b['level']} @{fmt_t(b['t'])}" for b in r["purchases"])
        end = fmt_t(r["end"]) + ("" if r["reachedEnd"] else " (not reached)") + (" STALLED" if r["stalled"] else "")
        lines.append(
            f"| {r['seed']} | {end} | {fmt_t(r['fence0'])} | {fmt_t(r['fence1'])} | {fmt_t(r['camp3Seconds'])} | "
            f"{r['deaths']} ({', '.join(map(str, r['deathsByInvasion'])) or '—'}) | {shares or '—'} | "
            f"{r['longestWait']:.0f} s | {' / '.join(fmt_t(s) for s in r['campSeconds'])} | {buys or '—'} | "
            f"{r['objectivesMet']}/{chain_length} |")
    lines += ["", "† the survivor died in that invasion.", "",
              "Pictures: `currency.png` (currency held over time, milestones marked), `deaths.png` (where the "
              "survivor died, over the level's camps, zones, fences and areas), `damage.png` (health lost per "
              "invasion, invaders and deaths per invasion).", ""]
    (folder / "report.md").write_text("\n".join(lines))
    summary = {"seeds": len(runs), "goals": [{"goal": g, "measured": v, "met": ok} for g, v, ok in rows],
               "medians": medians, "deathsByInvasion": [{"invasion": k, "died": d, "reached": n} for k, d, n in kills]}
    (folder / "summary.json").write_text(json.dumps(summary, indent=2, ensure_ascii=False) + "\n")
    print("\n".join(lines[: 4 + len(rows) + 3]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
