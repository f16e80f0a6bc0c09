// Texts of the activity and project screens that the shared string tables have no key for.
import type { ActivityLocale } from "./activity";

export interface WorkspaceTexts {
  todosLabel: string;
  newChatOpen: string;
  workingHere: string;
  untitled: string;
}

export const WORKSPACE_TEXTS: Readonly<Record<ActivityLocale, WorkspaceTexts>> = {
  en: { todosLabel: "Tasks", newChatOpen: "New chat (open)", workingHere: "Working in this chat", untitled: "Untitled" },
  es: { todosLabel: "Tareas", newChatOpen: "Chat nuevo (abierto)", workingHere: "Trabajando en este chat", untitled: "Sin título" },
};
