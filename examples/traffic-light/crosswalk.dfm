object Crosswalk: TCrosswalk
  Left = 0
  Top = 0
  ClientWidth = 320
  ClientHeight = 120
  Caption = 'Crosswalk'
  object Machine: TStateMachine
    Left = 0
    Top = 0
    Width = 320
    Height = 120
    State = Wait
    Options = [soInteractive, soVerifyTransitions]
    object Wait: TStateStart
      Left = 10
      Top = 10
      Width = 70
      Height = 30
      Hint = 'Wait'
      OnEnterState = Announce
      DefaultTransition = Anyone
    end
    object Anyone: TStateBoolean
      Left = 10
      Top = 60
      Width = 90
      Height = 40
      Hint = 'Anyone waiting?'
      OnEnterState = AnyoneWaiting
      TrueState = Walk
      FalseState = Done
    end
    object Walk: TStateNode
      Left = 130
      Top = 60
      Width = 70
      Height = 30
      Hint = 'Walk'
      OnEnterState = Announce
      DefaultTransition = Wait
    end
    object Done: TStateStop
      Left = 230
      Top = 10
      Width = 70
      Height = 30
      Hint = 'Done'
    end
  end
end
