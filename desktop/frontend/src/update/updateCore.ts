// The main window's update state: the pending offer, the phase and the busy flag, with the checks of the
// start-up timer and the hub's button, the prompt's Install and Later, and the notice to the service.
import { persistAuthSession } from "../account/authSession";
import { isDesktopShell } from "../shell/bridge";
import {
  checkForAppUpdate,
  installFailureNote,
  type CheckOptions,
  type UpdateCheckResult,
  type UpdateNote,
  type UpdateOffer,
  type UpdatePhase,
} from "../shell/update/appUpdate";
import { notifyUpdateAvailable, type UpdateNotice } from "../service/updateNotice";
import { Store } from "../service/store";

export const STARTUP_CHECK_DELAY_MS = 4000;

export interface UpdateState {
  offer: UpdateOffer | null;
  phase: UpdatePhase;
  busy: boolean;
  /** The line under the prompt's lead: the password request while installing, or a failed install's cause. */
  note: UpdateNote | null;
}

export interface UpdateDeps {
  inShell(): boolean;
  check(options: CheckOptions): Promise<UpdateOffer | null>;
  beforeInstall(): Promise<void>;
  notify(notice: UpdateNotice): Promise<unknown>;
}

export const defaultUpdateDeps: UpdateDeps = {
  inShell: isDesktopShell,
  check: checkForAppUpdate,
  beforeInstall: persistAuthSession,
  notify: (notice) => notifyUpdateAvailable(notice),
};

export class UpdateCore extends Store<UpdateState> {
  constructor(private readonly deps: UpdateDeps = defaultUpdateDeps) {
    super({ offer: null, phase: "idle", busy: false, note: null });
  }

  private setPhase = (phase: UpdatePhase, note?: UpdateNote) => this.set({ phase, note: note ?? null });

  /** A check's own writes; while an install runs they are dropped so the prompt keeps the install's phase and offer. */
  private setFromCheck = (patch: Partial<UpdateState>) => {
    if (!this.state.busy) this.set(patch);
  };

  private setPhaseFromCheck = (phase: UpdatePhase) => this.setFromCheck({ phase });

  runUpdateCheck = async (): Promise<UpdateCheckResult> => {
    if (!this.deps.inShell()) {
      this.setFromCheck({ phase: "idle" });
      return "skipped";
    }
    this.setFromCheck({ phase: "checking" });
    try {
      const offer = await this.deps.check({ onState: this.setPhaseFromCheck, beforeInstall: this.deps.beforeInstall });
      if (offer) {
        this.setFromCheck({ offer, phase: "available", note: null });
        return "update-found";
      }
      this.setFromCheck({ phase: "idle" });
      return "up-to-date";
    } catch (err) {
      console.warn("App update check failed:", err);
      // With an offer on screen the phase "error" would read as a failed install.
      this.setFromCheck({ phase: this.state.offer ? "available" : "error" });
      return "error";
    }
  };

  installUpdate = async (): Promise<void> => {
    const { offer, busy } = this.state;
    if (!offer || busy) return;
    this.set({ busy: true, note: null });
    try {
      await offer.install(this.setPhase);
    } catch (err) {
      console.warn("App update install failed:", err);
      this.set({ phase: "error", busy: false, note: installFailureNote(err) });
    }
  };

  dismissUpdate = (): void => {
    this.set({ offer: null, phase: "idle", busy: false, note: null });
  };

  notify(notice: UpdateNotice): void {
    void this.deps.notify(notice).catch(() => undefined);
  }
}
