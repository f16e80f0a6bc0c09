// The main screen's project flows: open a project, a new chat in one, change folder, rename, remove,
// delete a chat, switch chats, open the folder. The screen gives the dialogs, the chat switching and
// the toast; this keeps which workspace is current and whether its panel shows.

import type { LocaleStrings } from "../i18n/types";
import { openDialog } from "../shell/dialog";
import { openLocalPath } from "./toolDispatch";
import {
  folderName,
  forgetChatWorkspace,
  getChatWorkspace,
  removeWorkspace,
  renameWorkspace,
  sameRoot,
  setChatWorkspace,
  workspaceNameFor,
  type Workspace,
} from "./workspace";

export interface WorkspaceViewState {
  current: Workspace | null;
  panelOpen: boolean;
  /** Goes up when the lists of the sidebar should be read again. */
  listVersion: number;
}

export interface WorkspaceFlowDeps {
  strings(): LocaleStrings;
  activeChatId(): string;
  startNewChat(): string;
  setAgentMode(on: boolean): void;
  toast(text: string, tone: "success" | "error" | "info"): void;
  /** The name dialog: null when cancelled, else the chosen name. */
  askName(folder: string, initial: string, confirmLabel: string): Promise<string | null>;
  pickFolder?(title: string): Promise<string | null>;
  openFolder?(root: string): Promise<void>;
}

export class WorkspaceFlows {
  private state: WorkspaceViewState = { current: null, panelOpen: false, listVersion: 0 };
  private readonly listeners = new Set<() => void>();

  constructor(private readonly deps: WorkspaceFlowDeps) {}

  getState = (): WorkspaceViewState => this.state;
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(patch: Partial<WorkspaceViewState>): void {
    this.state = { ...this.state, ...patch };
    for (const l of [...this.listeners]) l();
  }

  private refreshLists(): void {
    this.set({ listVersion: this.state.listVersion + 1 });
  }

  /** The folder dialog; a failure shows its toast and ends the flow like a cancel. */
  private async chooseFolder(): Promise<string | null> {
    const t = this.deps.strings();
    try {
      const pick = this.deps.pickFolder ?? ((title: string) => openDialog({ title, directory: true }));
      return await pick(t.projectPickTitle);
    } catch {
      this.deps.toast(t.projectLoadFailed, "error");
      return null;
    }
  }

  private async chooseFolderAndName(): Promise<Workspace | null> {
    const root = await this.chooseFolder();
    if (!root) return null;
    const name = await this.deps.askName(folderName(root), workspaceNameFor(root), this.deps.strings().projectNameOpen);
    return name === null ? null : { root, name };
  }

  private startIn(workspace: Workspace): void {
    const chatId = this.deps.startNewChat();
    const bound = setChatWorkspace(chatId, workspace.root, workspace.name);
    this.set({ current: bound, panelOpen: true });
    this.refreshLists();
    this.deps.setAgentMode(true);
    this.deps.toast(this.deps.strings().projectOpened(bound.name), "success");
  }

  async openProject(): Promise<void> {
    const chosen = await this.chooseFolderAndName();
    if (chosen) this.startIn(chosen);
  }

  newChatIn(root: string): void {
    this.startIn({ root, name: workspaceNameFor(root) });
  }

  async changeFolder(): Promise<void> {
    const chosen = await this.chooseFolderAndName();
    if (!chosen) return;
    const bound = setChatWorkspace(this.deps.activeChatId(), chosen.root, chosen.name);
    this.set({ current: bound, panelOpen: true });
    this.refreshLists();
  }

  async rename(root: string, currentName: string): Promise<void> {
    const name = await this.deps.askName(folderName(root), currentName, this.deps.strings().projectNameSave);
    if (name === null) return;
    const next = renameWorkspace(root, name);
    // The current workspace's name follows when it is that root (the binding now holds the new name).
    const current = this.state.current;
    if (current) this.set({ current: getChatWorkspace(this.deps.activeChatId()) ?? { ...current, name: sameRoot(current.root, root) ? next : current.name } });
    this.refreshLists();
  }

  remove(root: string): void {
    const bound = getChatWorkspace(this.deps.activeChatId());
    const wasCurrent = this.state.current !== null && bound !== null && sameRoot(bound.root, root);
    removeWorkspace(root);
    const current = this.state.current;
    if (wasCurrent || (current !== null && sameRoot(current.root, root))) this.set({ current: null, panelOpen: false });
    this.refreshLists();
  }

  chatDeleted(chatId: string): void {
    forgetChatWorkspace(chatId);
    if (chatId === this.deps.activeChatId()) this.set({ current: null, panelOpen: false });
    this.refreshLists();
  }

  /** Another chat shows: its binding becomes current, with its panel and agent mode. */
  chatShown(chatId: string): void {
    const workspace = getChatWorkspace(chatId);
    this.set({ current: workspace, panelOpen: workspace !== null });
    if (workspace) this.deps.setAgentMode(true);
  }

  closePanel(): void {
    this.set({ panelOpen: false });
  }

  showPanel(): void {
    if (this.state.current) this.set({ panelOpen: true });
  }

  async openFolder(): Promise<void> {
    const root = this.state.current?.root;
    if (!root) return;
    try {
      await (this.deps.openFolder ?? ((r: string) => openLocalPath(r)))(root);
    } catch {
      this.deps.toast(this.deps.strings().projectLoadFailed, "error");
    }
  }
}
